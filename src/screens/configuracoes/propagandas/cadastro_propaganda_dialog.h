#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "services/pdv/tela_descanso_service.h"

class Database;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

// The form of one campaign: picture and fit, name, description, period, time on screen,
// order, priority, on/off, and the stores and terminals that show it. Saves one row.
class CadastroPropagandaDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CadastroPropagandaDialog)

 public:
  using Opcao = QPair<QString, QString>;  // id, name
  struct Deps {
    std::shared_ptr<Database> database;                     // default: the process-wide one
    std::function<std::optional<QString>()> escolherImagem;  // default: the system's file dialog
    QList<Opcao> filiais;
    QList<Opcao> terminais;
    const Clock* relogio = nullptr;
    std::function<void()> onSalvo;
  };

  static CadastroPropagandaDialog* exibir(QWidget* context, std::optional<CampanhaPropagandaModel> campanha,
                                          const QString& empresaId, Deps deps);

  // The form's fields, for the screen's tests and the keyboard.
  QLineEdit* nome() const { return nome_; }
  QLineEdit* descricao() const { return descricao_; }
  QLineEdit* tempoTela() const { return tempo_; }
  QLineEdit* ordem() const { return ordem_; }
  QDateTimeEdit* inicio() const { return inicio_; }
  QDateTimeEdit* termino() const { return termino_; }
  QCheckBox* ativo() const { return ativo_; }
  QListWidget* listaFiliais() const { return filiaisLista_; }
  QListWidget* listaTerminais() const { return terminaisLista_; }
  QString erroNome() const;
  QString imagem() const { return imagem_; }
  QString modoAjuste() const { return modo_; }

  void escolherImagem();
  void definirModo(const QString& modo);
  void selecionarTodas(bool filiais, bool marcado);
  void abrirPrevia();
  // Checks and writes; false when something was refused (its message shown).
  bool salvar();

  // "TODAS"/"TODOS" when every option is chosen, else a JSON list of the chosen ids.
  static QString escopo(const QStringList& escolhidos, const QList<Opcao>& opcoes, const QString& todos);
  // The chosen ids a stored scope gives: every option for "TODAS"/"TODOS" or when it names none of them.
  static QStringList escolhidosDe(const QString& escopo, const QList<Opcao>& opcoes);

 private:
  CadastroPropagandaDialog(QWidget* context, QWidget* content, std::optional<CampanhaPropagandaModel> campanha,
                           QString empresaId, Deps deps);
  QStringList marcados(QListWidget* lista) const;
  void atualizarResumo();
  void atualizarPrevia();

  std::optional<CampanhaPropagandaModel> original_;
  QString empresaId_;
  Deps deps_;
  QString imagem_;
  QString modo_ = QStringLiteral("PREENCHER");
  QLineEdit* nome_ = nullptr;
  QLabel* nomeErro_ = nullptr;
  QLabel* contador_ = nullptr;
  QLineEdit* descricao_ = nullptr;
  QDateTimeEdit* inicio_ = nullptr;
  QDateTimeEdit* termino_ = nullptr;
  QLineEdit* tempo_ = nullptr;
  QLineEdit* ordem_ = nullptr;
  QComboBox* prioridade_ = nullptr;
  QCheckBox* ativo_ = nullptr;
  QRadioButton* preencher_ = nullptr;
  QRadioButton* ajustar_ = nullptr;
  QLabel* imagemRotulo_ = nullptr;
  QLabel* previa_ = nullptr;
  QListWidget* filiaisLista_ = nullptr;
  QListWidget* terminaisLista_ = nullptr;
  QLabel* resumo_ = nullptr;
  bool salvando_ = false;
};
