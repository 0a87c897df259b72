/*
 * Counts nested update batches and records each resource id handed in; a placement is counted at
 * the end of an outermost batch, or for each update added outside any batch.
 */
#include "ui/main/PopupMgr.h"

#include "shell/CommonLog.h"

namespace zefo {

void TPopupManager::BeginUpdate() { ++FUpdateDepth; }

void TPopupManager::EndUpdate() {
  if (FUpdateDepth > 0 && --FUpdateDepth == 0) ++FPlacements;
}

void TPopupManager::AddUpdate(const IResourceInfoPtr& info) {
  if (!info) return;
  LogMedium(QStringLiteral("TPopupManager.AddUpdate %1").arg(info->GetResID()));
  FShown << info->GetResID();
  if (FUpdateDepth == 0) ++FPlacements;
}

void TPopupManager::Clear() { FShown.clear(); }

}  // namespace zefo
