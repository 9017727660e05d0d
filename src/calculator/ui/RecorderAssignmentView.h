#pragma once

#include "calculator/CalculatorPlans.h"

#include <QListView>

class RecorderAssignmentModel;

// The assignment of cameras to recorders: one block per recorder with bars for its channel and
// bandwidth use and the camera rows placed on it. Drawn by a delegate, so that tens of thousands of
// recorders stay cheap to show.
class RecorderAssignmentView final : public QListView
{
    Q_OBJECT

public:
    explicit RecorderAssignmentView(QWidget* parent = nullptr);

    void showSolution(const CalculatorPlans::RecorderCount& result, const QString& modelName);
    void clearSolution();
    int blockCount() const;
    // One line per block: "NVR n: channels used/total, bandwidth used/total kbps; camera row: count x rates".
    QString blockSummary(int block) const;
    // Re-reads the column captions in the current language.
    void retranslate();

private:
    RecorderAssignmentModel* m_model = nullptr;
};
