#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/storage/image_storage_service.h"
#include "models/armazem_model.h"
#include "models/produto_imagem_model.h"
#include "models/produto_model.h"
#include "models/promocao_model.h"
#include "screens/produtos/produtos_dependencias.h"
#include "services/produtos/produto_formulario.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "services/fiscal/rtc_classificacao_service.h"

class AppButton;
class AppDropdown;
class AppFormFooter;
class AppLookupField;
class AppSpinner;
class AppTextField;
class QLabel;
class QVBoxLayout;

// Registers or edits one product in nine sections. The stored stock is never edited here:
// it moves only through entries, sales and adjustments.
class ProdutoFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProdutoFormPage)

 public:
  struct Entrada {
    std::optional<ProdutoModel> produto;     // none: a new product
    std::optional<ProdutoModel> preenchido;  // a new product seeded by another screen
    std::function<void()> onCancelar;        // leaves the form; also after a save or deletion
    std::function<void(const ProdutoModel&)> onSalvo;
    QString breadcrumb;
    // Shows another screen over the form (the promotions); absent: not offered.
    std::function<void(QWidget*)> abrirTela;
    std::function<void()> fecharTela;  // closes the screen shown by abrirTela
    // Shown in the fiscal section for reference only (an invoice item's codes at its supplier).
    QString referenciaFiscal;
  };

  ProdutoFormPage(Entrada entrada, ProdutosDependencias deps, QWidget* parent = nullptr);
  ~ProdutoFormPage() override;

  bool editando() const { return entrada_.produto.has_value(); }
  // The form state with what is typed now.
  const ProdutoFormEstado& estado();
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  AppFormFooter* rodape() const { return rodape_; }
  const std::optional<ImageStorageResult>& fotoEmPreparo() const { return fotoPreparada_; }
  bool fotoRemovida() const { return fotoRemovida_; }
  bool consultando() const { return consultando_; }
  const QList<ArmazemModel>& armazens() const { return armazens_; }
  const std::optional<QString>& armazemEscolhido() const { return armazemId_; }
  const std::optional<QString>& regime() const { return regime_; }
  bool carregado() const { return carregado_; }

  void salvar();
  void iniciarExclusao();
  void buscarDadosPublicos();
  void selecionarFoto();
  void removerFoto();
  void buscarFotoWeb();
  void abrirEmbalagem(std::optional<int> indice = std::nullopt);
  void removerEmbalagem(int indice);
  // A tap on a weighing card: that mode, or back to "NORMAL" when it was the selected one.
  void tocarPesagem(const QString& modo);
  void atualizarUnidade(const QString& texto);
  void setTemGrade(bool ligado);
  void setUsarRegraEspecifica(bool ligado);

 private:
  void construir();
  void carregar();
  void coletar();
  void cancelar();
  bool validarCampos();
  void continuarSalvar();
  void gravar();
  void inativar(const QString& descricao);
  void adotarFoto(const ImageStorageResult& nova);
  void aplicarDadosPublicos(const ProdutoPublicInfo& info);

  void refazerFoto();
  void refazerClassificacao();
  void refazerPromocao();
  void refazerEstoque();
  void refazerGrade();
  void refazerErro();
  void refazerFiscal();
  void refazerPesagem();
  void refazerReforma();
  // The IBS/CBS resolution of the form's current values, afresh, off the UI thread.
  void atualizarResolucaoIbsCbs();
  void aplicarClassificacaoOficial(const RtcClassTribOficial& oficial);
  QWidget* cartaoClassificacaoRtc();
  void refazerConsulta();

  Entrada entrada_;
  ProdutosDependencias deps_;
  ProdutoFormEstado e_;
  QString idNovo_;  // settled once, so a retried save keeps the photo's record
  bool fotoRemovida_ = false;
  bool consultando_ = false;
  bool carregado_ = false;
  std::optional<ImageStorageResult> fotoPreparada_;
  std::optional<ProdutoImagemModel> imagemPendente_;  // recorded once the product row exists
  std::optional<QString> regime_;
  QList<ArmazemModel> armazens_;
  std::optional<QString> armazemId_;
  QList<QVariantMap> saldos_;
  std::optional<PromocaoModel> promocao_;
  QList<PerfilFiscalIbsCbsModel> perfisIbsCbs_;  // active profiles
  std::optional<ResultadoResolucaoIbsCbs> resolucaoIbsCbs_;
  QString chaveResolucao_;  // the values the last resolution was asked for
  int pedidoResolucao_ = 0;  // the newest resolution wins
  bool baseRtcCarregada_ = false;
  QString aplicandoClassificacao_;

  QHash<QString, AppTextField*> campos_;
  AppFormFooter* rodape_ = nullptr;
  QVBoxLayout* fotoBox_ = nullptr;
  QVBoxLayout* classificacaoBox_ = nullptr;
  QVBoxLayout* promocaoBox_ = nullptr;
  QVBoxLayout* estoqueBox_ = nullptr;
  QVBoxLayout* gradeBox_ = nullptr;
  QVBoxLayout* fiscalBox_ = nullptr;
  QVBoxLayout* pesagemBox_ = nullptr;
  QVBoxLayout* reformaBox_ = nullptr;
  QLabel* erro_ = nullptr;
  AppButton* consultaBotao_ = nullptr;
  AppSpinner* consultaSpinner_ = nullptr;
};
