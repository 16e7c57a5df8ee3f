#include <gtest/gtest.h>

#include "value_text.h"
