#include "tests/puzzles/fixture.h"
