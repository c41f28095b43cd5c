#pragma once
// CLarkspinDoc: the document of the one-document window. It holds no data
// (everything lives in the view and the link) and is never saved; it gives
// the window its title.
#include <QString>

class CLarkspinDoc {
public:
    // The document's title, from the document-template string.
    bool OnNewDocument();
    const QString& Title() const { return m_title; }

private:
    QString m_title;
};
