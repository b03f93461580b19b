/*
 * Serializes the container and notebook record tables into the byte form that parseSchemaBlob
 * reads.
 */
#include "records/schema_container.h"
#include "records/schema_notebook.h"

namespace ztrec {

std::vector<std::byte> containerSchemaBlob() { return buildSchemaBlob(kContainerSchema); }

std::vector<std::byte> notebookSchemaBlob() { return buildSchemaBlob(kNotebookSchema); }

}  // namespace ztrec
