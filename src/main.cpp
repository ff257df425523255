#include "main.h"

#include "core/utils/app_info.h"
#include "platform/host_bridge.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

namespace AppEntry {
namespace {
std::function<void(const QStringList&)>& argumentsHook() {
  static std::function<void(const QStringList&)> hook;
  return hook;
}

QWidget* buildContent() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("appContent"));
  auto* layout = new QVBoxLayout(content);
  auto* title = new QLabel(AppInfo::productName(), content);
  title->setObjectName(QStringLiteral("appProductName"));
  title->setAlignment(Qt::AlignCenter);
  QFont f = title->font();
  f.setPointSize(28);
  f.setBold(true);
  title->setFont(f);
  layout->addStretch();
  layout->addWidget(title);
  layout->addStretch();
  return content;
}
}  // namespace

void setArgumentsHook(std::function<void(const QStringList&)> hook) { argumentsHook() = std::move(hook); }

int run(HostBridge* host, const QStringList& arguments) {
  if (auto& hook = argumentsHook()) hook(arguments);
  if (!host) return 1;
  auto* window = qobject_cast<QMainWindow*>(host->mainWindow());
  if (!window) return 1;
  window->setCentralWidget(buildContent());
  return 0;
}

}  // namespace AppEntry
