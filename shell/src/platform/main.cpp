/*
 * Returns the status that run gives as the exit status of the process.
 */
#include "platform/shell.h"

int main() { return velmo::platform::run(); }
