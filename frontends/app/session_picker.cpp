#include "app/session_picker.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "record/archive_edits.h"
#include "record/archive_listing.h"

namespace {

// Limits, in characters, for what can be typed into the name and note fields.
constexpr int kNameLength = 60;
constexpr int kNoteLength = 200;

// Reads the whole listing and scans it for the id. On false, error is set in both cases, by
// ListSessions or here, and found is untouched.
bool FindSession(const QString& archive, int64_t id, SessionSummary* found, std::string* error)
{
    std::vector<SessionSummary> sessions;
    if (!ListSessions(archive.toStdString(), &sessions, error)) return false;
    for (const SessionSummary& s : sessions) {
        if (s.id != id) continue;
        *found = s;
        return true;
    }
    *error = "no session " + std::to_string(id);
    return false;
}

}  // namespace

SessionPicker::SessionPicker(const QString& title, std::optional<ArchiveSession> busy, QWidget* parent)
    : QDialog(parent), m_title(title), m_busy(std::move(busy))
{
    setObjectName("sessionPicker");
    m_list = new QListWidget(this);
    m_list->setObjectName("sessionList");
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    QPushButton* label = buttons->addButton("Name and Note...", QDialogButtonBox::ActionRole);
    label->setObjectName("labelSession");
    QPushButton* remove = buttons->addButton("Delete...", QDialogButtonBox::ActionRole);
    remove->setObjectName("deleteSession");
    QPushButton* other = buttons->addButton("Other Archive...", QDialogButtonBox::ActionRole);
    other->setObjectName("otherArchive");
    // Return opens the session chosen, whichever button was pressed last (Other Archive... among them).
    for (QPushButton* action : {label, remove, other}) action->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Open)->setDefault(true);
    connect(label, &QPushButton::clicked, this, &SessionPicker::LabelChosen);
    connect(remove, &QPushButton::clicked, this, &SessionPicker::DeleteChosen);
    connect(other, &QPushButton::clicked, this, [this] {
        m_otherArchive = QFileDialog::getOpenFileName(this, "Open an Archive", QFileInfo(m_archive).absolutePath(),
                                                      "Kestrane archives (*.sqlite);;All files (*)");
        if (!m_otherArchive.isEmpty()) reject();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QString::fromStdString(SessionHeading()), this);
    heading->setFont(m_list->font());
    layout->addWidget(heading);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(900, 360);
}

std::optional<ArchiveSession> SessionPicker::Choose(const QString& archive)
{
    for (QString shown = archive;;) {
        if (!List(shown)) return std::nullopt;
        m_otherArchive.clear();
        m_list->setFocus();
        const bool chosen = exec() == QDialog::Accepted && Current();
        if (!m_otherArchive.isEmpty()) {
            shown = m_otherArchive;
            continue;
        }
        if (!chosen) return std::nullopt;
        return ArchiveSession{m_archive.toStdString(), *Current()};
    }
}

bool SessionPicker::List(const QString& archive)
{
    std::vector<SessionSummary> sessions;
    std::string error;
    // On failure the rows and m_archive stay as they were, so they still belong together.
    if (!ListSessions(archive.toStdString(), &sessions, &error)) {
        QMessageBox::warning(parentWidget(), m_title, "Cannot read " + archive + ": " + QString::fromStdString(error));
        return false;
    }
    m_archive = archive;
    setWindowTitle(m_title + " - " + QFileInfo(archive).fileName());
    // Read before clear() removes the rows, so that the same session can be selected again after a
    // label or a delete.
    const std::optional<int64_t> kept = Current();
    m_list->clear();
    // Walks the listing backwards, so its last session becomes the top row.
    for (auto s = sessions.rbegin(); s != sessions.rend(); ++s) {
        auto* item = new QListWidgetItem(QString::fromStdString(SessionLine(*s)), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(s->id));
        if (kept == s->id) m_list->setCurrentItem(item);
    }
    // Falls back to the top row when the kept session is gone, as after its deletion. With no
    // sessions there is still no current row, and Current gives none.
    if (!m_list->currentItem()) m_list->setCurrentRow(0);
    return true;
}

std::optional<int64_t> SessionPicker::Current() const
{
    if (!m_list->currentItem()) return std::nullopt;
    return m_list->currentItem()->data(Qt::UserRole).toLongLong();
}

void SessionPicker::LabelChosen()
{
    if (const auto id = Current(); id && EditLabel(this, {m_archive.toStdString(), *id})) List(m_archive);
}

// Said first what goes, and refused for the session being played.
void SessionPicker::DeleteChosen()
{
    const std::optional<int64_t> id = Current();
    if (!id) return;
    if (m_busy && m_busy->id == *id && QFileInfo(QString::fromStdString(m_busy->archive)) == QFileInfo(m_archive)) {
        QMessageBox::warning(this, "Delete Session",
                             "Session " + QString::number(*id) + " is being played: close its replay first.");
        return;
    }
    const QString question = QString(
                                 "Delete session %1 and everything recorded in it from %2?\n\n%3\n\nThis cannot "
                                 "be undone.")
                                 .arg(*id)
                                 .arg(QFileInfo(m_archive).fileName(), m_list->currentItem()->text().simplified());
    if (QMessageBox::question(this, "Delete Session", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes) {
        return;
    }
    std::string error;
    if (!DeleteSession(m_archive.toStdString(), *id, &error)) {
        QMessageBox::warning(this, "Delete Session",
                             "Cannot delete session " + QString::number(*id) + ": " + QString::fromStdString(error));
    }
    List(m_archive);
}

bool SessionPicker::EditLabel(QWidget* parent, const ArchiveSession& session)
{
    SessionSummary summary;
    std::string error;
    if (!FindSession(QString::fromStdString(session.archive), session.id, &summary, &error)) {
        QMessageBox::warning(parent, "Name and Note",
                             "Cannot read " + QString::fromStdString(session.archive) + ": " + QString::fromStdString(error));
        return false;
    }
    QDialog dialog(parent);
    dialog.setObjectName("sessionLabel");
    dialog.setWindowTitle(QString("Name and Note - session %1").arg(session.id));
    auto* name = new QLineEdit(QString::fromStdString(summary.name), &dialog);
    name->setObjectName("sessionName");
    name->setMaxLength(kNameLength);
    auto* note = new QLineEdit(QString::fromStdString(summary.note), &dialog);
    note->setObjectName("sessionNote");
    note->setMaxLength(kNoteLength);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow("Name:", name);
    form->addRow("Note:", note);
    form->addRow(buttons);
    dialog.resize(480, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!LabelSession(session.archive, session.id, name->text().simplified().toStdString(),
                      note->text().simplified().toStdString(), &error)) {
        QMessageBox::warning(
            parent, "Name and Note",
            "Cannot name session " + QString::number(session.id) + ": " + QString::fromStdString(error));
        return false;
    }
    return true;
}
