#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/app_exception.h"
#include "screens/transporte/cadastro_transporte_kit.h"
#include "widgets/blurred_popup.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"

class AppFormFooter;
class AppTextField;
class InputFormatter;

// A register's form page (carrier, driver, vehicle, insurer, route): the record it edits, its
// named text fields, the save that reads the row back before it says so, and the confirmed
// deletion. `Modelo` is the record, `Deps` what the screen was given.
template <class Modelo, class Deps>
class CadastroTransporteForm : public QWidget {
 public:
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  // The field messages; true when every field passes.
  virtual bool validar() = 0;
  // The record the form holds, built from its fields over the edited one.
  virtual Modelo montar() const = 0;
  virtual void salvar() = 0;
  virtual void excluir() {}

 protected:
  CadastroTransporteForm(std::optional<Modelo> m, Deps deps, std::function<void()> sair, std::function<void()> fechar,
                         QWidget* parent)
      : QWidget(parent),
        original_(std::move(m)),
        deps_(std::move(deps)),
        sair_(std::move(sair)),
        fechar_(std::move(fechar)) {}

  AppTextField* novoCampo(const char* nome, const QString& rotulo, const QString& valor, const QString& dica,
                          bool obrigatorio = false, std::shared_ptr<InputFormatter> formato = {}, int maximo = 0) {
    return CadastroTransporte::campoTexto(campos_, nome, rotulo, valor, dica, obrigatorio, std::move(formato), maximo);
  }

  // The header with its way back, `secoes` and the footer (delete only with `f.rotuloExcluir`).
  void montarPagina(const QList<QWidget*>& secoes, CadastroTransporte::Formulario f) {
    QPointer<CadastroTransporteForm> self(this);
    f.voltar = [self] {
      if (self && self->sair_) self->sair_();
    };
    f.salvar = [self] {
      if (self) self->salvar();
    };
    f.excluir = [self] {
      if (self) self->excluir();
    };
    rodape_ = CadastroTransporte::montarFormulario(this, secoes, f);
  }

  // Saved only once the row reads back through `Repo`; then the form closes.
  template <class Repo>
  void gravarConferido(const CadastroTransporte::Gravacao& t) {
    if (salvando_ || !validar() || CustomDateField::recusarTextoSemData(this)) return;
    const bool ok = CadastroTransporte::gravar(
        this, rodape_, salvando_, !original_,
        [this, &t] {
          const Modelo salvo = Repo(CadastroTransporte::repositorio(deps_)).salvar(montar());
          bool lido = false;
          for (const Modelo& m : Repo(CadastroTransporte::repositorio(deps_)).listar()) lido = lido || m.id == salvo.id;
          if (!lido) throw AppException(t.naoLido);
        },
        t);
    if (ok && fechar_) fechar_();
  }

  // Asks first; the form closes after the deletion.
  void excluirConfirmado(const QString& titulo, const QString& mensagem, const QString& tituloErro,
                         std::function<void()> excluir) {
    CadastroTransporte::confirmarExclusao(this, titulo, mensagem, tituloErro, std::move(excluir), [this] {
      if (fechar_) fechar_();
    });
  }

  std::optional<Modelo> original_;
  Deps deps_;
  std::function<void()> sair_, fechar_;
  QHash<QString, AppTextField*> campos_;
  bool salvando_ = false;
  AppFormFooter* rodape_ = nullptr;
};

// A register's screen: the list page (header with "new", summary cards, search with the
// register's filters, the table with its row actions) and the record's form in the list's
// place. `Form` is built as Form(record or none, Deps, leave, close after a save).
template <class Modelo, class Form, class Deps>
class CadastroTransporteLista : public QWidget {
 public:
  using Dependencias = Deps;

  void carregar() {
    if (tabela_) tabela_->setLoading(true);
    try {
      lista_ = ler(busca_.trimmed());
    } catch (const std::exception& e) {
      falhaCarga(QString::fromUtf8(e.what()));
    }
    atualizar();
  }
  void setBusca(const QString& texto) {
    busca_ = texto;
    carregar();
  }
  // The search emptied and the register's filters back to their first value.
  void limparFiltros() {
    busca_.clear();
    if (barra_ && barra_->searchField()) barra_->searchField()->setText({});
    redefinirFiltros();
  }
  void abrirFormulario(const std::optional<Modelo>& m) {
    if (form_) fecharFormulario(false);
    QPointer<CadastroTransporteLista> self(this);
    form_ = new Form(
        m, deps_,
        [self] {
          if (self) self->fecharFormulario(false);
        },
        [self] {
          if (self) self->fecharFormulario(true);
        });
    AppListFormStack::open(pilha_, form_, m ? m->id : QStringLiteral("novo"));
  }
  virtual void excluir(const Modelo& m) = 0;

  Form* formulario() const { return form_.data(); }
  const QList<Modelo>& lista() const { return lista_; }
  AppDataTable* tabela() const { return tabela_; }

 protected:
  // The main company stands in when `deps` names none; `tela` names the screen in the log.
  CadastroTransporteLista(Deps deps, const QString& tela, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    CadastroTransporte::resolverEmpresa(deps_.empresaId, deps_.database, tela);
    pilha_ = AppListFormStack::fill(this);
  }

  // Called once by the screen's constructor, before its first load.
  void construir(const CadastroTransporte::Lista& l) {
    limpa_ = l.limparFiltros;
    erroCarga_ = l.erroCarga;
    QPointer<CadastroTransporteLista> self(this);
    CadastroTransporte::AcoesLista a;
    a.novo = [self] {
      if (self) self->abrirFormulario(std::nullopt);
    };
    a.buscar = [self](const QString& t) {
      if (self) self->setBusca(t);
    };
    a.limpar = [self] {
      if (self) self->limparFiltros();
    };
    a.recarregar = [self] {
      if (self) self->carregar();
    };
    a.abrir = naLinha([self](const Modelo& m) {
      if (self) self->abrirFormulario(m);
    });
    const std::optional<AppDataColumn> propria = colunaAcoes();
    a.acoes = propria ? *propria
                      : CadastroTransporte::colunaEditarExcluir(l.dicaEditar, l.dicaExcluir, a.abrir,
                                                                naLinha([self](const Modelo& m) {
                                                                  if (self) self->excluir(m);
                                                                }));
    const CadastroTransporte::PecasLista p = CadastroTransporte::montarLista(pilha_, l, std::move(a));
    resumo_ = p.resumo;
    barra_ = p.barra;
    tabela_ = p.tabela;
    listaPagina_ = p.pagina;
  }

  // The records for the search (trimmed); a failure throws.
  virtual QList<Modelo> ler(const QString& termo) = 0;
  virtual QVariantMap linha(const Modelo& m) const = 0;
  virtual QList<SummaryCardItem> totais() const = 0;
  // Whether a search or filter narrows the list ("Limpar filtros" shown).
  virtual bool filtrando() const { return !busca_.trimmed().isEmpty(); }
  // The register's own filters back to their first value, and the list loaded.
  virtual void redefinirFiltros() { carregar(); }
  virtual void falhaCarga(const QString& motivo) {
    showBlurredPopup(this, erroCarga_ + motivo, QStringLiteral("Erro ao Carregar"), PopupType::error);
  }
  // The row's actions; none: edit and delete.
  virtual std::optional<AppDataColumn> colunaAcoes() { return std::nullopt; }

  // `f` on the row's record; nothing once the screen or the row is gone.
  std::function<void(int)> naLinha(std::function<void(const Modelo&)> f) {
    QPointer<CadastroTransporteLista> self(this);
    return [self, f = std::move(f)](int i) {
      if (self && i >= 0 && i < self->lista_.size()) f(self->lista_.at(i));
    };
  }
  // Asks first; the list reloads after the deletion.
  void excluirConfirmado(const QString& titulo, const QString& mensagem, const QString& tituloErro,
                         std::function<void()> excluir) {
    CadastroTransporte::confirmarExclusao(this, titulo, mensagem, tituloErro, std::move(excluir),
                                          [this] { carregar(); });
  }

  Deps deps_;
  QList<Modelo> lista_;
  QString busca_;
  ListActionBar* barra_ = nullptr;

 private:
  void atualizar() {
    if (!tabela_) return;
    QList<QVariantMap> linhas;
    for (const Modelo& m : lista_) linhas.append(linha(m));
    tabela_->setItems(linhas);
    tabela_->setLoading(false);
    tabela_->setTotalCount(static_cast<int>(linhas.size()));
    if (limpa_) AppListBars::showClearFilters(barra_, filtrando());
    AppListBars::showSummary(resumo_, totais());
  }
  void fecharFormulario(bool recarregar) {
    if (!AppListFormStack::closeForm(pilha_, listaPagina_, form_)) return;
    if (recarregar) carregar();
  }

  bool limpa_ = true;
  QString erroCarga_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QPointer<Form> form_;
};
