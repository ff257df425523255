#pragma once

#include <QStringList>
#include <QVariantMap>

#include <mutex>

#include "platform/host_bridge.h"
#include "platform/seletor_arquivos.h"

// Answers the launcher's file-selector channel as a user would: with the path a test chose
// (an empty one is a cancelled dialog), and keeps what the program asked and opened.
class SeletorArquivosTeste : public HostBridge {
 public:
  SeletorArquivosTeste() {
    SeletorArquivos::definirHost(this);
    SeletorArquivos::definirAbridor([this](const QString& c) {
      std::lock_guard lock(mutex_);
      abertos_ << c;
    });
  }
  ~SeletorArquivosTeste() override {
    SeletorArquivos::definirHost(nullptr);
    SeletorArquivos::definirAbridor({});
  }
  SeletorArquivosTeste(const SeletorArquivosTeste&) = delete;
  SeletorArquivosTeste& operator=(const SeletorArquivosTeste&) = delete;

  QString resposta;       // the chosen path to save; empty: cancelled
  QString respostaAbrir;  // the chosen file to open; empty: cancelled
  QString respostaPasta;  // the chosen folder; empty: cancelled

  QObject* mainWindow() override { return nullptr; }
  QVariant invoke(const QString& channel, const QString& method, const QVariantMap& args, bool* ok) override {
    const bool salvar = method == QLatin1String("saveFile");
    const bool pasta = method == QLatin1String("directory");
    if (channel != QLatin1String(HostChannels::kFileSelector) ||
        (!salvar && !pasta && method != QLatin1String("openFile"))) {
      if (ok) *ok = false;
      return {};
    }
    std::lock_guard lock(mutex_);
    QVariantMap pedido = args;
    pedido.insert(QStringLiteral("method"), method);
    pedidos_ << pedido;
    if (ok) *ok = true;
    return salvar ? resposta : pasta ? respostaPasta : respostaAbrir;
  }
  void setCloseHandler(std::function<bool()>) override {}

  QList<QVariantMap> pedidos() const {
    std::lock_guard lock(mutex_);
    return pedidos_;
  }
  QStringList abertos() const {
    std::lock_guard lock(mutex_);
    return abertos_;
  }

 private:
  mutable std::mutex mutex_;
  QList<QVariantMap> pedidos_;
  QStringList abertos_;
};
