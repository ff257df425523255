#include "core/navigation/app_shortcuts_help_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "widgets/button/app_button.h"

const QList<AppShortcutItem>& AppShortcutsHelpDialog::items() {
  using C = AppShortcutCategory;
  static const QList<AppShortcutItem> list = {
      {"Focar pesquisa", "F1", "Move o cursor para o campo principal de busca", C::listagens},
      {"Focar pesquisa (alternativo)", "Ctrl + F", "Atalho alternativo para focar o campo de busca", C::listagens},
      {"Novo registro", "F2", "Abre formulário para criação de novo cadastro", C::cadastros},
      {"Editar registro", "F3", "Abre o registro atualmente selecionado para edição", C::cadastros},
      {"Ações do registro", "MENU / SHIFT + F10", "Lista as ações da linha selecionada (baixar, cancelar, excluir...)",
       C::cadastros},
      {"Filtros", "F4", "Abre ou foca a área de filtros avançados", C::listagens},
      {"Atualizar dados", "F5", "Recarrega a listagem e sincroniza dados", C::listagens},
      {"Salvar", "Ctrl + S", "Salva os dados do formulário ativo", C::formularios},
      {"Fechar / Cancelar", "ESC", "Fecha modal, cancela edição ou retorna à listagem", C::formularios},
      {"Confirmar / Abrir", "ENTER", "Confirma diálogo ou abre linha selecionada", C::formularios},
      {"Imprimir", "Ctrl + P", "Inicia o fluxo de impressão da listagem ou relatório", C::impressaoExportacao},
      {"Exportar", "Ctrl + E", "Exporta os dados em formato Excel/PDF/CSV", C::impressaoExportacao},
      {"Importar dados", "Ctrl + I", "Abre o diálogo de importação de dados em lote", C::cadastros},
      {"Como cadastrar / Ajuda", "F9", "Abre o guia interativo de ajuda da tela", C::navegacao},
      {"Atalhos de teclado", "Ctrl + /", "Exibe a listagem completa de atalhos da tela", C::navegacao},
      {"Navegar linhas", "↑  ↓", "Seleciona registro anterior ou seguinte na tabela", C::navegacao},
      {"Primeiro registro", "HOME", "Salta diretamente para a primeira linha da tabela", C::navegacao},
      {"Último registro", "END", "Salta diretamente para a última linha da tabela", C::navegacao},
      {"Pular página", "PAGE UP / DOWN", "Navega blocos de registros na visualização", C::navegacao},
      {"Próximo campo", "TAB", "Avança o foco para o próximo controle", C::navegacao},
      {"Campo anterior", "SHIFT + TAB", "Retorna o foco para o controle anterior", C::navegacao},
  };
  return list;
}

QString AppShortcutsHelpDialog::categoryTitle(AppShortcutCategory category) {
  switch (category) {
    case AppShortcutCategory::listagens:
      return QStringLiteral("Listagens e Pesquisas");
    case AppShortcutCategory::cadastros:
      return QStringLiteral("Ações e Cadastros");
    case AppShortcutCategory::formularios:
      return QStringLiteral("Formulários e Edição");
    case AppShortcutCategory::impressaoExportacao:
      return QStringLiteral("Impressão e Exportação");
    case AppShortcutCategory::navegacao:
      break;
  }
  return QStringLiteral("Navegação Geral");
}

AppShortcutsHelpDialog::AppShortcutsHelpDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("appShortcutsHelp"));
  setWindowTitle(QStringLiteral("Atalhos de Teclado"));
  setMaximumSize(620, 680);
  resize(620, 680);
  new AppFocusTrap(this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* header = new QWidget(this);
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(20, 16, 16, 14);
  auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("keyboard_outlined")), header);
  icon->setObjectName(QStringLiteral("helpHeaderIcon"));
  icon->setFont(MaterialIcons::font(20));
  icon->setFixedSize(36, 36);
  icon->setAlignment(Qt::AlignCenter);
  hl->addWidget(icon);
  auto* titles = new QVBoxLayout();
  auto* title = new QLabel(QStringLiteral("Atalhos de Teclado"), header);
  title->setObjectName(QStringLiteral("dialogTitle"));
  auto* subtitle = new QLabel(QStringLiteral("Padrão operacional para navegação rápida sem mouse"), header);
  subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
  titles->addWidget(title);
  titles->addWidget(subtitle);
  hl->addLayout(titles, 1);
  hl->addWidget(new AppIconButton(
      QStringLiteral("close_rounded"), QStringLiteral("Fechar (ESC)"), [this] { reject(); }, AppButtonSize::small,
      AppButtonEmphasis::ghost, header));
  root->addWidget(header);

  auto* divider = new QFrame(this);
  divider->setObjectName(QStringLiteral("divider"));
  divider->setFixedHeight(1);
  root->addWidget(divider);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("helpBody"));
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(20, 16, 20, 16);
  bl->setSpacing(8);
  for (auto cat : {AppShortcutCategory::listagens, AppShortcutCategory::cadastros, AppShortcutCategory::formularios,
                   AppShortcutCategory::impressaoExportacao, AppShortcutCategory::navegacao}) {
    QList<AppShortcutItem> inCat;
    for (const auto& item : items()) {
      if (item.category == cat) inCat << item;
    }
    if (inCat.isEmpty()) continue;
    auto* sectionTitle = new QLabel(categoryTitle(cat).toUpper(), body);
    sectionTitle->setObjectName(QStringLiteral("helpSectionTitle"));
    bl->addWidget(sectionTitle);
    auto* box = new QFrame(body);
    box->setObjectName(QStringLiteral("helpSectionBox"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 4, 12, 4);
    for (int i = 0; i < inCat.size(); ++i) {
      if (i > 0) {
        auto* line = new QFrame(box);
        line->setObjectName(QStringLiteral("dividerFaint"));
        line->setFixedHeight(1);
        boxLayout->addWidget(line);
      }
      auto* row = new QHBoxLayout();
      auto* chip = new QLabel(inCat[i].keys, box);
      chip->setObjectName(QStringLiteral("keyChip"));
      auto* label = new QLabel(inCat[i].label, box);
      label->setObjectName(QStringLiteral("helpItemLabel"));
      auto* desc = new QLabel(inCat[i].description, box);
      desc->setObjectName(QStringLiteral("helpItemDescription"));
      row->addWidget(chip);
      row->addSpacing(14);
      row->addWidget(label, 1);
      row->addWidget(desc);
      boxLayout->addLayout(row);
    }
    bl->addWidget(box);
  }
  bl->addStretch(1);
  scroll->setWidget(body);
  root->addWidget(scroll, 1);

  auto* divider2 = new QFrame(this);
  divider2->setObjectName(QStringLiteral("divider"));
  divider2->setFixedHeight(1);
  root->addWidget(divider2);
  auto* footer = new QHBoxLayout();
  footer->setContentsMargins(20, 10, 20, 12);
  auto* footerText = new QLabel(QStringLiteral("Pressione ESC para fechar esta ajuda a qualquer momento"), this);
  footerText->setObjectName(QStringLiteral("helpFooterText"));
  footer->addWidget(footerText, 1);
  auto* ok = new AppButton(
      QStringLiteral("Entendido"), [this] { accept(); }, this);
  ok->setEmphasis(AppButtonEmphasis::ghost);
  ok->setButtonSize(AppButtonSize::small);
  footer->addWidget(ok);
  root->addLayout(footer);
}

AppShortcutsHelpDialog* AppShortcutsHelpDialog::show(QWidget* context) {
  auto* dialog = new AppShortcutsHelpDialog(context ? context->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->QDialog::show();
  return dialog;
}
