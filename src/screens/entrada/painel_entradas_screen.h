#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include "models/pre_entrada_model.h"
#include "screens/entrada/entrada_dependencias.h"

class QVBoxLayout;

// The hub of goods receipt: counters by stage, the company's pre-entries with their next
// action, and the way into each stage screen, the import wizard and the history.
class PainelEntradasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PainelEntradasScreen)

 public:
  explicit PainelEntradasScreen(EntradaDependencias deps = {}, QWidget* parent = nullptr);
  ~PainelEntradasScreen() override;

  const QMap<QString, int>& contadores() const { return contadores_; }
  const QList<PreEntradaModel>& lista() const { return lista_; }
  QString filtro() const { return filtro_; }
  int selecionado() const { return selecionado_; }

  void carregarDados();
  void setFiltro(const QString& chave);
  void setBusca(const QString& texto);
  void abrirEtapa(const PreEntradaModel& pre);
  void abrirImportarNfe();
  void tratarVoltarOuLimpar();
  // Asks the reason and discards the import of a note found forged or different from the
  // authorised one (the row's "Descartar"), freeing its key for the genuine file.
  QWidget* pedirDescarte(const PreEntradaModel& pre);

  static QString acaoDoStatus(StatusPreEntrada s);

 private:
  void reconstruir();

  EntradaDependencias deps_;
  QString filtro_ = QStringLiteral("TODOS");
  QString busca_;
  int selecionado_ = 0;
  QMap<QString, int> contadores_;
  QList<PreEntradaModel> lista_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* conteudo_ = nullptr;
};
