/*
 * Program entry point, which passes its arguments to tesselMain and returns its result.
 */
#include "app/AppMain.h"

int main(int argc, char **argv)
{
    return tesselMain(argc, argv);
}
