#include "app/agent/composer_menu.h"

#include <gtest/gtest.h>
