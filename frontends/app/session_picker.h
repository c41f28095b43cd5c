#pragma once
// The sessions of an archive, newest first, as kestrane-log --sessions lists
// them with their names, notes and markers: one is chosen to open (or to
// compare), named and noted, or deleted after a confirmation; Other
// Archive... lists another file's sessions in its place.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

#include "desktop/datalog_actions.h"

class QListWidget;


class SessionPicker : public QDialog {
public:
    // busy: a session that may not be deleted (the one being played).
    SessionPicker(const QString& title, std::optional<ArchiveSession> busy, QWidget* parent);

    // The session chosen, following Other Archive... as often as asked;
    // none when cancelled or when an archive cannot be read (said).
    std::optional<ArchiveSession> Choose(const QString& archive);
    // The session's name and note asked for and stored; false when not (said, unless cancelled).
    static bool EditLabel(QWidget* parent, const ArchiveSession& session);

private:
    bool List(const QString& archive);
    void DeleteChosen();
    void LabelChosen();
    std::optional<int64_t> Current() const;

    QString m_title;
    std::optional<ArchiveSession> m_busy;
    QString m_archive;
    QString m_otherArchive;
    QListWidget* m_list = nullptr;
};
