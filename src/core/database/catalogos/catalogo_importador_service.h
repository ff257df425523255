#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/interfaces/database_executor.h"

// One row of `ncm`.
struct NcmModel {
  qint64 id = 0;
  QString codigo;
  QString descricao;
  std::optional<QString> vigenciaInicio;
  std::optional<QString> vigenciaFim;
  bool ativo = true;

  static NcmModel fromMap(const QVariantMap& row);  // a non-numeric id throws
  QString codigoLimpo() const;
  QString capitulo() const;
  QString posicao() const;
  QString codigoFormatado() const;
  bool emVigor() const { return ativo; }
  QString texto() const;
};

// The official fiscal code tables (origins, units, CFOP, ICMS and PIS/COFINS codes, CEST,
// NCM) and their metadata: seeded from the built-in rows, NCM refreshed from the public
// nomenclature service or from a table the central server published.
class CatalogoImportadorService {
 public:
  using Progresso = std::function<void(const QString& mensagem, double fracao)>;
  using Contagens = QList<QPair<QString, qint64>>;  // catalogue key and rows, in seeding order

  static CatalogoImportadorService& instance();

  // Every catalogue, in order; the steps done before a failing one stay written.
  Contagens sincronizarTodosOsCatalogos(bool baixarNcmRemoto = false, DatabaseExecutor* dbOverride = nullptr,
                                        const Progresso& onProgresso = {});
  // The packaged NCM table, or the essential codes when it is missing or unusable.
  qint64 restaurarNcmsEssenciais(DatabaseExecutor* dbOverride = nullptr);
  // The metadata rows by `catalogo`; an empty or unreadable table is seeded first.
  DbRows obterMetadadosCatalogos();
  // Replaces the catalogue's metadata row; errors are dropped.
  void _atualizarMetadado(DatabaseExecutor& db, const QString& catalogo, const QString& dataPublicacao,
                          const QString& fonte, qint64 total, const QString& versao,
                          const std::optional<QString>& detalhes = std::nullopt);

  // The whole nomenclature from the public service (base address: setting kChaveUrlSiscomex).
  // Throws on any failure; slices committed before it stay and no metadata is written.
  qint64 baixarEImportarNcmSiscomex(DatabaseExecutor* dbOverride = nullptr, const Progresso& onProgresso = {});
  // A table the central server published: written, codes it lacks deactivated, its SHA-256
  // recorded in the metadata. Database errors propagate.
  qint64 importarNcmOficial(const QVariantList& entradas, const QString& fonte, const QString& sha256,
                            const QString& versao, DatabaseExecutor* dbOverride = nullptr);
  std::optional<QString> shaNcmAplicada(DatabaseExecutor* dbOverride = nullptr);

  // Paged search: chapter ("TODOS" or 2 digits), status ("ATIVO", "INATIVO", else all).
  QList<NcmModel> listarNcms(const QString& capitulo, int offset, const QString& status, const QString& busca,
                             DatabaseExecutor* dbOverride = nullptr);
  qint64 contarNcms(const QString& capitulo, const QString& status, const QString& busca,
                    DatabaseExecutor* dbOverride = nullptr);
  // total, ativos, inativos, versao, fonte, atualizado_em; never throws.
  QVariantMap obterEstatisticasNcm(DatabaseExecutor* dbOverride = nullptr);

  // Brings a file to the official tables shipped with the program: NCM when fewer than 1,000 codes are
  // in force or an older shipped table was applied last (a download or a published table is kept), CFOP and
  // CEST when the shipped table is not the one recorded. Returns the catalogue keys applied; rows go inactive,
  // never away, so products keep their codes.
  QStringList atualizarTabelasOficiais(DatabaseExecutor& db);

  // A new file's creation has the packaged NCM table read and parsed on a worker while it makes
  // the tables before it; the next restaurarNcmsEssenciais of the same file takes that reading.
  // The creation drops it at its end (descartarLeituraNcm), used or not.
  static void anteciparLeituraNcm();
  static void descartarLeituraNcm();

  // The packaged NCM table; tests point it elsewhere (empty: the tables folder's ncm_oficial.json).
  static void definirArquivoNcm(const QString& caminho);
  static QString arquivoNcm();
  // The folder of the shipped tables (cfop_oficial.json, cest_oficial.json, ncm_oficial.json and their
  // manifest tabelas_oficiais.json); tests point it elsewhere (empty: beside the program).
  static void definirPastaTabelas(const QString& pasta);
  static QString pastaTabelas();
  // The nomenclature service's base address; https, or http on the loopback only.
  static QString urlSiscomex(DatabaseExecutor& db);

  static constexpr const char* kChaveUrlSiscomex = "ncm_siscomex_url";
  static constexpr const char* kUrlSiscomexPadrao = "https://portalunico.siscomex.gov.br";

 private:
  CatalogoImportadorService() = default;
  std::shared_ptr<DatabaseExecutor> ativo();
};
