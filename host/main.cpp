// The `mojistamp` command: the host around the program.
#include "driver/driver.h"
#include "host/cli.h"

int main(int argc, char** argv) {
    return host::mojistamp_main(argc, argv, {program_load, program_main});
}
