/*
 * Holds the single package record, created empty on first use.
 */
#include "FlashWorker.h"

namespace station {

PackageContents& StationPackage() {
  static PackageContents package = {};
  return package;
}

}  // namespace station
