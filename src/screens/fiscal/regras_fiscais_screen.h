#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/perfil_fiscal_ibscbs_model.h"
#include "screens/fiscal/regra_fiscal_form_screen.h"

class EmptyState;
class QStackedWidget;
class QVBoxLayout;
class SummaryHeader;

// The list of the IBS/CBS profiles ("regras fiscais"): totals, a search, the application and
// status filters, and a row per profile with edit and delete.
class RegrasFiscaisListPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RegrasFiscaisListPage)

 public:
  RegrasFiscaisListPage(std::function<void()> abrirNovo,
                        std::function<void(const PerfilFiscalIbsCbsModel&)> abrirEdicao, QWidget* parent = nullptr);

  bool carregando() const { return carregando_; }
  const QList<PerfilFiscalIbsCbsModel>& perfis() const { return perfis_; }
  QList<PerfilFiscalIbsCbsModel> perfisFiltrados() const;
  void definirBusca(const QString& texto);
  void definirFiltroAplicacao(const QString& valor);  // TODAS, MERCADORIA, SERVICO
  void definirFiltroStatus(const QString& valor);     // TODAS, ATIVAS, INATIVAS
  void carregarPerfis();
  void excluirRegra(const PerfilFiscalIbsCbsModel& perfil);

  // The four cards, over every loaded profile whatever the filters; "AMBOS" counts as both.
  struct Totais {
    int total = 0;
    int ativas = 0;
    int mercadorias = 0;
    int servicos = 0;
  };
  static Totais totais(const QList<PerfilFiscalIbsCbsModel>& perfis);

  // The validity cell: "Desde 01/01/2026", "Desde <início>" or "<início> a <fim>".
  static QString textoVigencia(const PerfilFiscalIbsCbsModel& perfil);
  // "60% / 40%" or "Alíquota Cheia (0%)".
  static QString textoReducao(const PerfilFiscalIbsCbsModel& perfil);

 signals:
  void carregado();
  void exclusaoTerminada(bool ok);

 private:
  void atualizar();
  void atualizarResumo();
  void atualizarCorpo();

  std::function<void()> abrirNovo_;
  std::function<void(const PerfilFiscalIbsCbsModel&)> abrirEdicao_;
  QString busca_;
  QString filtroAplicacao_ = QStringLiteral("TODAS");
  QString filtroStatus_ = QStringLiteral("TODAS");
  QList<PerfilFiscalIbsCbsModel> perfis_;
  bool carregando_ = true;
  QVBoxLayout* resumo_ = nullptr;
  QStackedWidget* corpo_ = nullptr;
  QVBoxLayout* linhas_ = nullptr;
  EmptyState* vazio_ = nullptr;
};

// "Regras Fiscais": the list, or in its place the rule form for a new or a chosen profile.
class RegrasFiscaisScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RegrasFiscaisScreen)

 public:
  explicit RegrasFiscaisScreen(QWidget* parent = nullptr);

  bool formularioAberto() const { return form_ != nullptr; }
  const std::optional<QString>& perfilEmEdicao() const { return perfilId_; }
  RegrasFiscaisListPage* lista() const { return lista_; }
  RegraFiscalFormScreen* formulario() const { return form_; }

  void abrirNovo();
  void abrirEdicao(const PerfilFiscalIbsCbsModel& perfil);
  void fecharFormulario();

 private:
  void trocarPara(QWidget* nova);

  std::optional<QString> perfilId_;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> atual_;
  QPointer<RegrasFiscaisListPage> lista_;
  QPointer<RegraFiscalFormScreen> form_;
};
