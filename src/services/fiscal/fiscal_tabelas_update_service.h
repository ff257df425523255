#pragma once

#include <QHash>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include "core/utils/trava.h"

class DatabaseExecutor;
class QTimer;

// One table the central server announces in its index.
struct TabelaFiscalRemota {
  QString versao;
  QString sha256;
  QString arquivo;
  QString fonte;

  static const char* const _sha;
  static const char* const _arquivo;
  // None unless the announcement is well formed for that table. Throws when
  // `total_registros` is there and not a number (the whole index is then untrusted).
  static std::optional<TabelaFiscalRemota> fromJson(const QString& nome, const QJsonValue& anuncio);
};

// Keeps the NCM table, the tax-reform classification base ("rtc") and the internal ICMS
// rate per state ("icms_uf") current from the central server: each table is downloaded only
// when its SHA-256 changed, checked (hash, format, completeness) and only then applied.
class FiscalTabelasUpdateService {
 public:
  using Resultado = QMap<QString, QString>;  // table name -> status text

  static FiscalTabelasUpdateService& instance();

  // Start-up: local tables applied, a check 30 s later and every 6 hours.
  void inicializar();
  void carregarTabelasLocais();
  // One check at a time: a call while one runs waits for it and gets its result. Blocking
  // (network): call it off the UI thread. Throws when the index cannot be had.
  Resultado verificar(DatabaseExecutor* db = nullptr);

  static void validarTabela(const QString& nome, const QJsonValue& conteudo);
  static QHash<QString, double> lerIcmsUf(const QJsonValue& conteudo);
  // gzip content, bounded; throws on a damaged stream or one larger than the bound
  static QByteArray descompactarGzip(const QByteArray& dados, qint64 limite = 256LL * 1024 * 1024);

  void adicionarOuvinte(std::function<void(const Resultado&)> ouvinte);
  // The central server's address; empty: the setting (saas_api_url). Tests set it.
  void definirBaseUrl(const QString& url);
  QString baseUrl() const;

 private:
  FiscalTabelasUpdateService() = default;
  Resultado _verificar(DatabaseExecutor* db);
  void agendarVerificacao();

  mutable Trava mutex_{"fiscal_tabelas_update_service:mutex_"};
  std::shared_future<Resultado> emCurso_;
  bool verificando_ = false;
  QString baseUrl_;
  QList<std::function<void(const Resultado&)>> ouvintes_;
  QTimer* timer_ = nullptr;
};
