#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/computador_model.h"
#include "models/filial_model.h"
#include "repositories/fiscal_sequencia_repository.h"

class Database;
class QVBoxLayout;

// "Numeração Fiscal e Séries": the company's numbering series with their counters,
// terminals, allocation, block state and pending reservations, and the four actions on them.
class NumeracaoFiscalScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NumeracaoFiscalScreen)

 public:
  // The optional ids keep "not given" apart from an empty text. onVoltar may be empty and has to
  // be tested before a call, since calling an empty std::function throws.
  struct Dependencias {
    std::shared_ptr<Database> database;
    std::optional<QString> empresaId;
    std::optional<QString> filialId;
    std::function<void()> onVoltar;
  };
  explicit NumeracaoFiscalScreen(Dependencias deps, QWidget* parent = nullptr);

  // The reference follows entradas_ and dies with the screen; a caller that needs a snapshot must
  // copy the list.
  const QList<SequenciaFiscalDetalhada>& entradas() const { return entradas_; }
  bool carregando() const { return carregando_; }
  QString ultimoAviso() const { return ultimoAviso_; }

  void carregarDados();
  void abrirDialogNovaSerie();
  void abrirDialogAjustarNumero(const FiscalSequenciaModel& s);
  void abrirDialogTransferirSerie(const FiscalSequenciaModel& s, const QString& terminalNome);
  void alternarBloqueio(const FiscalSequenciaModel& s);

 signals:
  void carregado();

 private:
  struct Carga {
    QString empresaId;
    QList<FilialModel> lojas;
    QList<ComputadorModel> terminais;
    QList<SequenciaFiscalDetalhada> entradas;
    QList<SerieDeOutroTerminal> outros;
  };
  void reconstruir();
  void avisar(const QString& texto, bool erro);
  QWidget* cartao(const SequenciaFiscalDetalhada& e);
  std::shared_ptr<Database> db() const;

  Dependencias deps_;
  // Starts true, so the screen counts as loading until the flag is cleared.
  bool carregando_ = true;
  QString filtroAmbiente_ = QStringLiteral("TODOS");
  QString filtroModelo_ = QStringLiteral("TODOS");
  std::optional<QString> filtroLoja_;
  QString empresaId_ = QStringLiteral("empresa-principal");
  QList<FilialModel> lojas_;
  QList<ComputadorModel> terminais_;
  QList<SequenciaFiscalDetalhada> entradas_;
  QList<SerieDeOutroTerminal> outros_;  // the series terminals on other databases use
  QString ultimoAviso_;
  QVBoxLayout* corpo_ = nullptr;
};
