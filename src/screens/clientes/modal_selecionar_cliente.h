#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "core/widgets/app_dialog.h"
#include "models/cliente_model.h"
#include "services/empresa/receita_ws_service.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_preenchimento_consulta.h"

class AppSearchField;
class AppTextField;
class AppCurrencyField;
class ClienteProvider;
class QScrollArea;
class QVBoxLayout;

// What the quick registration uses besides the customer list.
struct CadastroRapidoDependencias {
  BuscaCidades buscaCidades;                                           // absent: the tables
  std::function<QString()> cepBaseUrl;                                 // absent: the setting
  std::function<ReceitaWsEmpresa(const QString& cnpj)> consultarCnpj;  // absent: the public look-up
  void completar();
};

// "Novo Cadastro de Cliente": registers a customer without leaving the sale.
class CadastroRapidoClienteDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CadastroRapidoClienteDialog)

 public:
  CadastroRapidoClienteDialog(QWidget* context, ClienteProvider* clientes, const QString& termo,
                              CadastroRapidoDependencias deps, std::function<void(const ClienteModel&)> onCadastrado);

  QString tipoPessoa() const { return tipo_; }
  AppTextField* campo(const QString& nome) const;
  void salvar();
  void buscarCep(const QString& digitos);
  void buscarCnpj(const QString& digitos);
  bool salvando() const { return salvando_; }

 private:
  void construir();
  void coletar();
  // A look-up's value for `chave` unless the user typed there; the rebuild keeps his field.
  void preencherDaConsulta(const QString& chave, const QString& valor);
  void reconstruirMantendoFoco();
  QPointer<ClienteProvider> clientes_;
  CadastroRapidoDependencias deps_;
  std::function<void(const ClienteModel&)> onCadastrado_;
  QScrollArea* rolagem_ = nullptr;
  QPointer<QWidget> corpo_;
  QHash<QString, AppTextField*> campos_;
  QHash<QString, QString> valores_;
  AppPreenchimentoConsulta::Memoria postos_;  // what the look-ups wrote, by key
  AppButton* salvar_ = nullptr;
  QString tipo_ = QStringLiteral("PF");
  QString uf_;  // none until typed or looked up: a place not typed is not stored
  QString cidade_;
  bool ativo_ = true;
  bool salvando_ = false;
  bool buscandoCep_ = false;
  bool buscandoCnpj_ = false;
};

// "Selecione o Cliente": a search over the customers the list holds, a keyboard-driven
// list and the quick registration. Answers the chosen customer, or nothing.
class ModalSelecaoClientePDV : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalSelecaoClientePDV)

 public:
  ModalSelecaoClientePDV(QWidget* context, ClienteProvider* clientes,
                         std::function<void(const std::optional<ClienteModel>&)> onResultado,
                         CadastroRapidoDependencias deps = {});

  static QList<ClienteModel> filtrar(const QList<ClienteModel>& clientes, const QString& termo);
  static QString obterIniciais(const QString& nome);

  QList<ClienteModel> visiveis() const;
  int destacado() const { return destacado_; }
  AppSearchField* busca() const { return busca_; }
  void setTermo(const QString& termo);
  void mover(int passo);
  void escolher(int indice);
  CadastroRapidoClienteDialog* abrirNovoCliente();

 private:
  void reconstruir();
  void concluir(const std::optional<ClienteModel>& c);
  QPointer<ClienteProvider> clientes_;
  std::function<void(const std::optional<ClienteModel>&)> onResultado_;
  CadastroRapidoDependencias deps_;
  AppSearchField* busca_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* lista_ = nullptr;
  QString termo_;
  int destacado_ = 0;
  bool concluido_ = false;
};
