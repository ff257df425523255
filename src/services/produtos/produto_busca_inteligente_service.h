#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/produto_model.h"

class Database;
class DatabaseExecutor;
class SqliteDatabase;

// What the operator typed: an optional quantity ("3x", "2,5*") and the term to find.
struct MultiplicadorParseResult {
  std::optional<double> multiplicador;
  QString termo;
  bool temMultiplicador = false;
  bool apenasMultiplicador = false;
  QString toString() const;
};

struct ProdutoBuscaItem {
  ProdutoModel produto;
  std::optional<ProdutoEmbalagemModel> embalagem;  // the packaging whose barcode is the whole entry
  int pontuacao = 0;
};

// The counter's product finder: exact codes and packaging barcodes first, then
// descriptions without regard to accents, case or word order.
class ProdutoBuscaInteligenteService {
 public:
  static ProdutoBuscaInteligenteService& instance();

  static MultiplicadorParseResult parseEntrada(const QString& entrada);
  // Best first, at most `maxHits`; database errors end only their own step.
  QList<ProdutoBuscaItem> buscar(DatabaseExecutor& db, int maxHits, const QString& entrada) const;
  static bool permiteQuantidadeFracionada(const ProdutoModel& produto);
  // A quantity of the product as shown: whole units without decimals ("35"), what is weighed
  // or measured up to three ("-1,243").
  static QString textoQuantidade(const ProdutoModel& produto, double quantidade);
  static QString normalizarTexto(const QString& texto);
  // The lists' search rule: every word typed is found in one of `campos`, in any order, accents and
  // case aside ("agua serra" finds "Água Mineral Serra Azul"). An empty search finds everything.
  static bool encontraTodasAsPalavras(const QString& busca, const QStringList& campos);
  static int calcularPontuacao(const std::optional<ProdutoEmbalagemModel>& embalagem, const QStringList& palavras,
                               const ProdutoModel& produto, const QString& entradaNormalizada,
                               const QString& entradaOriginal);

 private:
  ProdutoBuscaInteligenteService() = default;
};

// A second, read-only connection to the local file the active database reads, for the
// counter's suggestions on a worker: with WAL it reads the last commit while the main
// connection writes, so neither waits for the other. The active database itself when that
// is a server, an in-memory file, a file not in WAL mode, or the connection cannot be
// opened. A new or closed active database drops the old connection at the next call; the
// owner's destruction closes it.
class LeituraParalela {
 public:
  LeituraParalela() = default;
  ~LeituraParalela();
  LeituraParalela(const LeituraParalela&) = delete;
  LeituraParalela& operator=(const LeituraParalela&) = delete;

  std::shared_ptr<Database> para(const std::shared_ptr<Database>& ativo);

 private:
  Trava mutex_{"produto_busca_inteligente_service:mutex_"};
  std::weak_ptr<Database> dono_;
  std::shared_ptr<SqliteDatabase> leitura_;
};
