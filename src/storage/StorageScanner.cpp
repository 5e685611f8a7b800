#include "storage/StorageScanner.h"
