#include "app/KelvApplication.h"

START_JUCE_APPLICATION (kelv::KelvApplication)
