#include "app/agent/composer.h"

#include <gtest/gtest.h>
