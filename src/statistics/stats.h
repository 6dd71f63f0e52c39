#pragma once

#include "cstats.h"
