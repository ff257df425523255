#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <optional>
#include "repositories/fiscal_sequencia_repository.h"

#include "models/computador_model.h"
#include "models/filial_model.h"

class QStackedWidget;
class QVBoxLayout;
class TerminalFormScreen;
class TerminalService;

// The company's terminals: filters, one card per computer with its equipment, and the way
// into each terminal's configuration form.
class TerminaisScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TerminaisScreen)

 public:
  struct Dependencias {
    TerminalService* terminalService = nullptr;  // default: the process-wide one
    std::function<void()> onVoltar;              // given: the header offers "Voltar"
  };

  explicit TerminaisScreen(Dependencias deps, QWidget* parent = nullptr);
  ~TerminaisScreen() override;

  void carregarDados();
  // The cards shown, in order, after the filters.
  QList<ComputadorModel> terminaisFiltrados() const;
  const QList<ComputadorModel>& terminais() const { return terminais_; }
  void setBusca(const QString& texto);
  void setFiltroStatus(const QString& status);  // "TODOS", "ATIVO", "INATIVO"
  void setFiltroFilial(const std::optional<QString>& filialId);
  void abrirConfiguracao(const ComputadorModel& computador);
  // The registration dialog's save; throws AppException on failure.
  ComputadorModel cadastrarTerminal(const QString& nome, const QString& filialId, const QString& tipo,
                                    const QString& descricao);
  QString nomeSugerido() const;
  TerminalFormScreen* formulario() const;
  QString rodapeTexto() const;

 private:
  void construirLista();
  void abrirDialogCadastroTerminal();
  QWidget* cardTerminal(const ComputadorModel& c, int posicao);
  void registrarTerminaisDeExemplo();
  void buscarTerminaisRemotos();

  Dependencias deps_;
  QList<ComputadorModel> terminais_;
  QList<FilialModel> filiais_;
  // the series terminals on other databases of the company take numbers from, as learnt by the pull
  QList<SerieDeOutroTerminal> outrasSeries_;
  QString busca_;
  QString status_ = QStringLiteral("TODOS");
  std::optional<QString> filial_;
  bool carregando_ = true;
  bool buscandoRemotos_ = false;
  QStackedWidget* pilha_ = nullptr;
  QPointer<QWidget> lista_;
  QPointer<TerminalFormScreen> form_;
  QVBoxLayout* listaLayout_ = nullptr;
  QWidget* listaHost_ = nullptr;
};
