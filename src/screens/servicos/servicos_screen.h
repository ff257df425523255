#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "models/empresa_model.h"
#include "models/localidade_models.h"
#include "models/nbs_model.h"
#include "models/nfse_model.h"
#include "models/servico_model.h"
#include "screens/servicos/servicos_dependencias.h"

class AppDataTable;
class AppFormFooter;
class AppSearchField;
class AppTextField;
class AppCurrencyField;
class AppTextArea;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// A searchable list of catalogue entries (LC 116 items, NBS codes) that answers the one chosen.
class SelecaoCatalogoFiscalDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SelecaoCatalogoFiscalDialog)

 public:
  struct Linha {
    QString titulo;
    QString detalhe;
  };
  using Busca = std::function<QList<Linha>(const QString& texto)>;
  SelecaoCatalogoFiscalDialog(QWidget* context, const QString& titulo, const QString& subtitulo, const QString& dica,
                              const QString& vazio, Busca busca, std::function<void(int indice)> onEscolha);
  AppSearchField* campoBusca() const { return busca_; }
  const QList<Linha>& linhas() const { return linhas_; }
  void pesquisar(const QString& texto);
  void escolher(int indice);

 private:
  void mostrar();
  QList<QWidget*> linhasMostradas() const;
  void focarLinha(int indice);
  void aoEnterNaBusca();
  Busca buscar_;
  std::function<void(int)> onEscolha_;
  QString vazio_;
  AppSearchField* busca_ = nullptr;
  QVBoxLayout* lista_ = nullptr;
  QList<Linha> linhas_;
};

// A catalogue service with its national and municipal codes, NBS and LC 116 item; created,
// edited, duplicated or deleted. Shown by the services screen in its list's place.
class ServicoFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ServicoFormPage)

 public:
  ServicoFormPage(std::optional<ServicoModel> servico, EmpresaModel empresa, ServicosDependencias deps,
                  std::function<void()> cancelar, std::function<void()> salvo, QWidget* parent = nullptr);
  ~ServicoFormPage() override;

  // Digits only: 6 as they are, 4 plus "01", more cut to 6, fewer padded with "0".
  static QString formatarCodigoTributacaoNacional(const QString& codigoLc116);

  bool isEdicao() const { return original_.has_value(); }
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  AppTextArea* descricaoCompleta() const { return descCompleta_; }
  const std::optional<QString>& lc116() const { return lc116_; }
  const std::optional<QString>& nbs() const { return nbs_; }
  const std::optional<QString>& municipio() const { return municipio_; }
  const std::optional<QString>& municipioRotulo() const { return municipioRotulo_; }
  QString unidadeOpcao() const { return unidadeOpcao_; }
  bool avisoFiscalVisivel() const;

  void escolherLc116(const ListaServicoModel& item);
  void escolherNbs(const NbsModel& item);
  void escolherMunicipio(const CidadeModel& cidade);
  void limparLc116();
  void limparNbs();
  void limparMunicipio();
  void escolherUnidade(const QString& opcao);
  SelecaoCatalogoFiscalDialog* abrirLc116();
  SelecaoCatalogoFiscalDialog* abrirNbs();
  QWidget* abrirMunicipio();

  bool validar();
  ServicoModel montar() const;
  void salvar();
  void duplicar();
  void excluir();

 private:
  void reconstruir();
  std::optional<ServicoModel> original_;
  bool copia_ = false;
  EmpresaModel empresa_;
  ServicosDependencias deps_;
  std::function<void()> cancelar_, salvo_;
  QHash<QString, QString> textos_;
  QHash<QString, AppTextField*> campos_;
  AppTextArea* descCompleta_ = nullptr;
  QString descCompletaTexto_;
  QString unidade_ = QStringLiteral("SV");
  QString unidadeOpcao_ = QStringLiteral("SV - Serviço");
  std::optional<QString> lc116_, lc116Rotulo_, nbs_, nbsRotulo_, municipio_, municipioRotulo_;
  QString exigibilidade_ = QStringLiteral("1 - Exigível");
  QString natureza_ = QStringLiteral("1 - Tributação no município");
  QString indOp_ = QStringLiteral("1 - Operação tributável");
  bool issRetido_ = false;
  bool ativo_ = true;
  bool salvando_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  AppFormFooter* rodape_ = nullptr;
};

// "Catálogo de Serviços": the main company's services with their figures and a search, and
// the service form in the list's place.
class ServicosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ServicosScreen)

 public:
  explicit ServicosScreen(ServicosDependencias deps = {}, QWidget* parent = nullptr);
  ~ServicosScreen() override;

  void carregar();
  void setBusca(const QString& texto);
  void abrirFormulario(const std::optional<ServicoModel>& servico);
  void excluirServico(const ServicoModel& servico);
  const QList<ServicoModel>& lista() const { return lista_; }
  ServicoFormPage* formulario() const { return form_.data(); }
  AppDataTable* tabela() const { return tabela_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void construir();
  void atualizar();
  void fecharFormulario(bool recarregar);

  ServicosDependencias deps_;
  bool carregado_ = false;
  std::optional<EmpresaModel> empresa_;
  QList<ServicoModel> lista_;
  QString busca_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  QPointer<ServicoFormPage> form_;
};
