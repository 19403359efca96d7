// vantorix-console: runs the library's console test actions on its command line.
#include "vantorix_sdk/vantorix_sdk.h"

int main(int argc, char** argv) {
  return vantorix_sdk::VantorixSdk::get_instance()->runConsole(argc, argv);
}
