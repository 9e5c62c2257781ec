#include "classic_records.c"
