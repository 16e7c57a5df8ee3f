#include "value_text.h"
