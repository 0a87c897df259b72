#pragma once
// The update pop-ups' manager. For now it only records and logs what the
// main window hands it; the pop-up windows come with their own work.

#include <QStringList>
#include <functional>

#include "data/ResourceInfo.h"

namespace zefo {

class TPopupManager {
 public:
  void BeginUpdate();
  void EndUpdate();
  void AddUpdate(const IResourceInfoPtr& info);
  void Clear();

  std::function<void(const QString& id)> OnOpen;
  std::function<void(const IResourceInfoPtr& info)> OnFollow;

  int UpdateDepth() const { return FUpdateDepth; }
  const QStringList& Shown() const { return FShown; }
  int Placements() const { return FPlacements; }

 private:
  int FUpdateDepth = 0;
  int FPlacements = 0;
  QStringList FShown;  // resource ids, in the order their pop-ups came
};

}  // namespace zefo
