#pragma once

#include "support/banco_modelo.h"
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "core/database/database_helper.h"
#include "models/computador_model.h"
#include "platform/computador_local.h"
#include "repositories/filial_repository.h"
#include "services/terminal/terminal_service.h"

#include <gtest/gtest.h>

// A fresh local file per test and a per-machine store of its own; every "computer" is a
// TerminalService built with the host name and the preferences folder it is given.
class TerminalTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    usarMaquina(QStringLiteral("maquina-a"));
  }
  void TearDown() override {
    ComputadorLocal::definirNomeHostParaTestes(std::nullopt);
    TerminalAtual::setFonteImpressao({});
    DatabaseHelper::instance().close();
  }

  // Another local file, as if this were another store's database.
  void novoBanco(const QString& nome) {
    DatabaseHelper::instance().close();
    BancoModelo::usarCopia(dir_.filePath(nome + QStringLiteral(".db")));
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  FilialRepository repo() { return FilialRepository(db()); }

  // Points the per-machine preferences at a folder of this machine's own.
  void usarMaquina(const QString& nome) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs-") + nome));
  }

  std::unique_ptr<TerminalService> iniciar(const QString& host, std::function<QList<QVariantMap>()> remotos = {}) {
    ComputadorLocal::definirNomeHostParaTestes(host);
    TerminalService::Dependencias d;
    d.database = [this] { return db(); };
    d.terminaisRemotos = remotos ? std::move(remotos) : [] { return QList<QVariantMap>{}; };
    auto s = std::make_unique<TerminalService>(d);
    s->identificar();
    return s;
  }

  ComputadorModel computador(const QString& nome, const QString& filial = QStringLiteral("filial-matriz")) {
    return ComputadorModel(QStringLiteral("empresa-principal"), filial, nome);
  }

  DbRow linha(const QString& id) {
    return db()->rawQuery(QStringLiteral("SELECT * FROM loja_computadores WHERE id = ?"), {id}).value(0);
  }

  QTemporaryDir dir_;
};
