// Drag and drop onto the window: every control takes part, so a file, an address or a folder can
// be dropped wherever the pointer happens to be. What a drop means is decided in DropDecision; a
// drop that is taken goes the way of the edit it fills, as if the user had entered that edit.
#include "app/CliporaForm.h"

#include "media/PspVolume.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>

namespace clipora {

// A filter object of its own, so that the window's drag handling stays apart from its other
// event handling.
class TCliporaForm::DropFilter : public QObject {
public:
    explicit DropFilter(TCliporaForm* form) : QObject(form), Form(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return Form->DragArrived(static_cast<QWidget*>(watched), static_cast<QDropEvent*>(event));
        case QEvent::DragLeave:
            Form->DragLeft();
            return false;
        default:
            return false;
        }
    }

private:
    TCliporaForm* Form;
};

void TCliporaForm::AcceptDropsEverywhere()
{
    auto* filter = new DropFilter(this);
    // Qt offers a drag to the innermost widget under the pointer first and to its parents only
    // when that one refuses; an edit takes any text itself, and a folder is taken or not by where
    // it lands. So every control, down to the log's viewport, decides with the same filter.
    QList<QWidget*> targets = findChildren<QWidget*>();
    targets.append(this);
    for (QWidget* target : targets) {
        target->setAcceptDrops(true);
        target->installEventFilter(filter);
    }
}

bool TCliporaForm::DragArrived(QWidget* target, QDropEvent* event)
{
    if (event->type() != QEvent::DragMove || DragTarget != target) {
        DragOffer = OfferOf(*event->mimeData());
        DragTarget = target;
    }
    if (event->type() == QEvent::Drop)
        DragTarget = nullptr;

    const DropResult result = DecideDrop(DragOffer, SituationAt(target));
    if (result.Meaning == DropMeaning::LeaveToControl)
        return false;
    const Qt::DropAction action = ReadingDropAction(event->possibleActions());
    if (result.Meaning == DropMeaning::Refuse || action == Qt::IgnoreAction) {
        event->ignore();
        return true;
    }
    event->setDropAction(action);
    event->accept();
    if (event->type() == QEvent::Drop)
        ApplyDrop(result);
    return true;
}

void TCliporaForm::DragLeft()
{
    DragTarget = nullptr;
}

DropSituation TCliporaForm::SituationAt(const QWidget* target) const
{
    DropSituation situation;
    situation.OnOutput = target == OutputGroupBox || OutputGroupBox->isAncestorOf(target);
    situation.JobRunning = JobRunning();
    situation.HostName = QSysInfo::machineHostName();
    return situation;
}

void TCliporaForm::TakeFromCommandLine(const DropOffer& given)
{
    // Named at start rather than dropped, they land on the window as a whole, not on its Output box.
    ApplyDrop(DecideDrop(given, SituationAt(this)));
}

void TCliporaForm::ApplyDrop(const DropResult& result)
{
    switch (result.Meaning) {
    case DropMeaning::LocalFile:
        OpenEdit->setText(result.Text);
        OpenEditEnter();
        break;
    case DropMeaning::WatchPage:
        PageEdit->setText(result.Text);
        PageEditEnter();
        break;
    case DropMeaning::OutputFolder:
        ChooseDroppedFolder(result.Text);
        break;
    case DropMeaning::Refuse:
    case DropMeaning::LeaveToControl:
        break;
    }
}

// A PSP's root (or its PSP folder) stands for the folder the handheld plays videos from. The volume
// is looked at once, at the drop, not while the drag moves, and beside the window: the folder is
// shown as dropped at once, and replaced by the one it stands for when its volume answers, unless
// the user has changed it meanwhile. A volume that does not answer leaves it as dropped.
void TCliporaForm::ChooseDroppedFolder(const QString& dropped)
{
    FolderEdit->setText(dropped);
    DroppedFolderQuestion = Environment.Volume->Ask<QString>(
        dropped, Environment.VolumeTimeLimit, [dropped] { return DroppedOutputFolder(dropped); },
        [this, dropped](const VolumeAnswer<QString>& answer) {
            if (answer.Value && FolderEdit->text() == dropped)
                FolderEdit->setText(*answer.Value);
        });
}

}  // namespace clipora
