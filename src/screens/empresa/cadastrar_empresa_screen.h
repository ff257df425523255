#pragma once

#include "services/auth/liberacao_do_administrador.h"

#include <QList>

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/receita_ws_service.h"

class AppButton;
class EstadoSelectDropdown;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class SincronizacaoPrimeiroAcesso;

// The sign-up of a new company and its first administrator: company data (filled from the
// public CNPJ look-up), segment, access data and contact data on one scrolling page, with
// the steps beside it. Submitting registers online first; only an accepted registration
// resets this installation for the new company.
class CadastrarEmpresaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CadastrarEmpresaScreen)

 public:
  struct Callbacks {
    std::function<void()> onVoltar;
    std::function<void()> onCadastroConcluido;
    std::function<void(const QString& login)> onLoginCriado;
  };
  static const QStringList& segmentos();

  CadastrarEmpresaScreen(Callbacks callbacks, std::shared_ptr<SincronizacaoPrimeiroAcesso> sync,
                         QWidget* parent = nullptr);

  int etapaAtiva() const;
  bool submetendo() const { return submetendo_; }

  void buscarCnpjNaReceita();
  void submeterCadastro();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The control of a field a refusal names.
  QWidget* campoDe(CadastroEmpresa::CampoDoCadastro campo) const;
  void atualizarLimparCnpj();
  QWidget* secao(int numero, const QString& titulo, const QString& subtitulo, QWidget* conteudo);
  QWidget* construirSidebar();
  void atualizarSidebar();
  void atualizarChecklist();
  void preencher(const ReceitaWsEmpresa& e);
  void setEditavel(bool editavel);
  void rolarPara(int secao);
  // `admin`: the registered company's administrator, asked before a sign-up over it
  void executarCadastro(bool descartarNaoEnviados,
                        const std::optional<LiberacaoDoAdministrador::Credenciais>& admin = std::nullopt);
  void exibirModalSucesso(const QString& email);
  void setSubmetendo(bool s);
  void consultarCep();

  Callbacks callbacks_;
  std::shared_ptr<SincronizacaoPrimeiroAcesso> sync_;
  bool buscando_ = false;
  bool submetendo_ = false;
  bool editavel_ = true;
  QString segmentoDetectado_;
  // what the postal-code look-up answered, for the CEP it was asked
  QString cepConsultado_, cepCidade_, cepUf_, cepIbge_;
  QString logradouro_, numero_, complemento_, bairro_;

  QScrollArea* scroll_ = nullptr;
  QMap<int, QWidget*> secoes_;
  QList<QLabel*> circulos_;
  QLineEdit* cnpj_ = nullptr;
  AppButton* buscar_ = nullptr;
  AppButton* limparCnpj_ = nullptr;
  QBoxLayout* corpo_ = nullptr;
  QWidget* sidebar_ = nullptr;
  QFrame* banner_ = nullptr;
  QLineEdit *razao_ = nullptr, *fantasia_ = nullptr, *abertura_ = nullptr, *natureza_ = nullptr, *cnaeCodigo_ = nullptr,
            *cnaeDescricao_ = nullptr;
  QLabel* situacao_ = nullptr;
  QLabel* secundarias_ = nullptr;
  QComboBox* segmento_ = nullptr;
  QLabel* notaSegmento_ = nullptr;
  QLineEdit *adminNome_ = nullptr, *adminEmail_ = nullptr, *login_ = nullptr, *senha_ = nullptr,
            *confirmacao_ = nullptr;
  QLabel *reqTamanho_ = nullptr, *reqLetras_ = nullptr, *reqIguais_ = nullptr;
  QLineEdit *ie_ = nullptr, *im_ = nullptr, *telefone_ = nullptr, *emailComercial_ = nullptr, *endereco_ = nullptr;
  QLineEdit *cep_ = nullptr, *cidade_ = nullptr;
  EstadoSelectDropdown* uf_ = nullptr;
  QLabel* avisoCep_ = nullptr;
  QLabel* avisoCnpj_ = nullptr;
  // the fields the last CNPJ look-up wrote: only these are locked until "Editar dados"
  QList<QLineEdit*> preenchidos_;
  QString ufDaConsulta_;  // the state a look-up chose; one the user chose stays
  QCheckBox* isento_ = nullptr;
  AppButton* cancelar_ = nullptr;
  AppButton* cadastrar_ = nullptr;
};
