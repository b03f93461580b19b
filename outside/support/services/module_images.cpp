// Image resources out of module files, for the bitmap and icon extraction
// dialogs: the platform's module-file reader does the parsing and the bounds
// checks; this service hands the images out as shared memory blocks.
#include "pm/dos.h"
#include "pm/module_images.h"
#include "pm/resources.h"
#include "zts_images.h"

APIRET ztsReadModuleImages(PCSZ pszModuleFile, ULONG ulType, ULONG ulVariant, IMAGEBLOCK** ppBlocks, ULONG* pcBlocks) {
  if (ppBlocks == nullptr || pcBlocks == nullptr) return ERROR_INVALID_PARAMETER;
  *ppBlocks = nullptr;
  *pcBlocks = 0;
  if (pszModuleFile == nullptr || *pszModuleFile == '\0') return ERROR_INVALID_PARAMETER;
  auto read = pm::modimg::readModuleFile(pszModuleFile, ulType, ulVariant);
  if (read.rc != NO_ERROR) return read.rc;
  return pm::modimg::allocateImageBlocks(read.images, ppBlocks, pcBlocks);
}
