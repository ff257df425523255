#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "models/cliente_model.h"

class AppButton;
class AppTextField;
class QListWidget;

// "Selecionar Tomador do Serviço": the taker of a service invoice among the active
// customers (at most 30 per search), or one registered on the spot.
class SelecionarTomadorDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SelecionarTomadorDialog)

 public:
  // Opens over the window of `contexto`; `aoEscolher` gets the customer, or none when closed.
  // `termo`: what the search starts with (typed on the page's taker field before it opened).
  static SelecionarTomadorDialog* abrir(QWidget* contexto, std::function<void(std::optional<ClienteModel>)> aoEscolher,
                                        const QString& termo = {});

  static QString gerarIniciais(const QString& nome);
  // Background and text colour of a row's avatar.
  static QPair<QColor, QColor> obterCoresAvatar(const QString& nome, int indice);
  static bool linhaConsumidor(const ClienteModel& c);

  void carregarClientes(const QString& query = {});
  const QList<ClienteModel>& clientes() const { return clientes_; }
  const std::optional<ClienteModel>& selecionado() const { return selecionado_; }
  void selecionar(int linha);
  // The row `passo` rows below (above, when negative) the chosen one among those shown.
  void moverSelecao(int passo);
  void confirmar();
  // The quick registration; the stored customer becomes the selection.
  void abrirCadastroRapido();

 signals:
  void carregado();
  void cadastrado();

 private:
  SelecionarTomadorDialog(QWidget* contexto, QWidget* conteudo, AppDialog::Options opcoes);
  void atualizarLista();

  std::function<void(std::optional<ClienteModel>)> aoEscolher_;
  bool respondido_ = false;
  QList<ClienteModel> clientes_;
  std::optional<ClienteModel> selecionado_;
  bool carregando_ = true;
  AppTextField* busca_ = nullptr;
  QListWidget* lista_ = nullptr;
  AppButton* confirmar_ = nullptr;
};
