/*
 * Sets the title from field 1 of the document template and always reports success.
 */
#include "app/larkspin_doc.h"

#include "res/resources.h"

namespace {
constexpr int kDocumentNameField = 1;
}

bool CLarkspinDoc::OnNewDocument()
{
    m_title = QString::fromStdString(DocumentTemplateField(kDocumentNameField));
    return true;
}
