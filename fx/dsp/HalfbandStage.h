#pragma once

// One 2x stage of the polyphase halfband filter that several effects oversample with: two
// branches of three first-order all-pass sections per channel, on interleaved stereo, in double
// precision. Safe on the audio thread.
namespace kelv::dsp
{
struct HalfbandStage
{
    double x1[2][2][3] {}, y1[2][2][3] {}; // channel, branch, section: previous input and output

    /** frames stereo frames in, twice as many out. */
    void upsample (const float* in, float* out, int frames) noexcept;
    /** frames stereo frames out from twice as many in. */
    void downsample (const float* in, float* out, int frames) noexcept;

    /** Section memories below 2^-24 become 0: the outputs, and the inputs too when asked. */
    void flush (bool inputsToo) noexcept;
};
} // namespace kelv::dsp
