/*
 * Runs a four-step dialog that reads products from a file or pasted text, previews them, imports
 * them and shows the totals. The fields etapa_, carregando_ and modoEntrada_ decide what is
 * visible: methods change them and then call reconstruir(), which throws away the content widget
 * and builds a new one. Reading and importing run through runInBackground, and their results come
 * back to callbacks that move to the next step or return to the last usable one. Closing goes
 * through encerrar(), which reports the outcome to the caller once.
 */
#include "screens/produtos/modal_importar_produtos_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "platform/seletor_arquivos.h"
#include "services/produtos/importacao_produtos_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"

namespace {

// The label is created without a parent, so the caller has to put it in a layout or parent it.
// Symbols and badges pass quebra = false because a wrapping label may be squeezed onto several
// lines instead of keeping its natural width.
QLabel* rotuloImportacao(const QString& texto, const QString& estilo, bool quebra = true) {
  auto* l = new QLabel(texto);
  l->setWordWrap(quebra);
  l->setStyleSheet(estilo);
  return l;
}

const QString kTitulo = QStringLiteral("font-size:18px; font-weight:700; color:#0F172A;");
const QString kTextoImportacao = QStringLiteral("font-size:13px; color:#475569;");
// Scoped to the panel itself, so its buttons and labels keep their own look.
void painel(QWidget* w, const QString& nome) {
  // The object name doubles as the style selector, so it must be a plain identifier. Calling
  // setObjectName() with another name afterwards would leave the panel without its frame.
  w->setObjectName(nome);
  w->setStyleSheet(
      QStringLiteral("#%1 { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; }").arg(nome));
}
// There is no selector here, so the style would also reach child widgets. It suits a single label
// without children, which is how the result cards use it.
const QString kCartao =
    QStringLiteral("background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; padding:12px;");

// An exception_ptr cannot be read directly, so the exception is thrown again and caught here to
// get its text. The text is decoded as UTF-8, and anything not derived from std::exception becomes
// a fixed message.
QString textoErro(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return QStringLiteral("erro desconhecido");
  }
}

}  // namespace

// The dialog deletes itself when closed, so the returned pointer is for use while it is open and
// the caller must not delete it. The outcome arrives through aoFechar, not through a return value.
ModalImportarProdutosDialog* ModalImportarProdutosDialog::abrir(QWidget* context, Dependencias deps,
                                                                AoFechar aoFechar) {
  auto* d = new ModalImportarProdutosDialog(context, std::move(deps), std::move(aoFechar));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalImportarProdutosDialog::ModalImportarProdutosDialog(QWidget* context, Dependencias deps, AoFechar aoFechar)
    : AppOverlayDialog(context, 0.5, false), deps_(std::move(deps)), aoFechar_(std::move(aoFechar)) {
  setObjectName(QStringLiteral("modalImportarProdutos"));
  setCardMaxWidth(880);
  card()->setMaximumHeight(680);
  // This layout lives as long as the dialog and holds one current content widget. It must exist
  // before reconstruir() runs, because that is where the content gets added.
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(24, 20, 24, 20);
  raiz_->setSpacing(14);
  reconstruir();
}

// An injected service wins over the shared instance. The background jobs keep only the address
// taken from here, so an injected service has to stay alive until the job has ended.
ImportacaoProdutosService& ModalImportarProdutosDialog::servico() const {
  return deps_.servico ? *deps_.servico : ImportacaoProdutosService::instance();
}

// NaN and infinity are shown as zero, so a stock value that could not be a real quantity does not
// reach the formatter.
QString ModalImportarProdutosDialog::textoEstoque(double estoque, const QString& unidade) {
  return CurrencyFormatter::formatQuantity(std::isfinite(estoque) ? estoque : 0.0) + QLatin1Char(' ') + unidade;
}

// Only the flag changes here. The check box takes its state from it when construirEtapa2() builds
// the preview, and iniciarImportacao() copies it when the import starts.
void ModalImportarProdutosDialog::setAtualizarExistentes(bool v) { atualizarExistentes_ = v; }

// Any value other than 1 means file mode. The whole content is rebuilt, which is also how the two
// mode buttons swap their primary and secondary looks.
void ModalImportarProdutosDialog::setModoEntrada(int modo) {
  if (caixaTexto_) texto_ = caixaTexto_->toPlainText();
  modoEntrada_ = modo == 1 ? 1 : 0;
  reconstruir();
}

// Both copies must change together: reconstruir() reads the box back into texto_, so setting
// texto_ alone while a box is open would be undone by the next rebuild.
void ModalImportarProdutosDialog::setTextoColado(const QString& texto) {
  texto_ = texto;
  if (caixaTexto_) caixaTexto_->setPlainText(texto);
}

// Builds the content again from the current state, and is the only place where conteudo_ is
// replaced. State has to be set before the call, since the builders read etapa_, carregando_,
// itens_ and the others as they run.
void ModalImportarProdutosDialog::reconstruir() {
  // The typed text is saved before its widget goes away. This is what lets it survive a change of
  // mode, a failed read or a return from the preview.
  if (caixaTexto_) texto_ = caixaTexto_->toPlainText();
  // These widgets belong to the content being dropped. Clearing the pointers lets later code, such
  // as a progress report that arrives late, test for null instead of reaching a deleted widget.
  // The builders set again the ones their step needs.
  caixaTexto_ = nullptr;
  rotuloProgresso_ = nullptr;
  percentual_ = nullptr;
  barra_ = nullptr;
  if (conteudo_) {
    // The call often comes from the click of a button inside this very widget, so deleting it at
    // once would destroy the sender while its signal is still running. It is hidden now, so that
    // it takes no room in the layout, and deleted when control returns to the event loop.
    conteudo_->hide();
    conteudo_->deleteLater();
  }
  conteudo_ = new QWidget(card());
  auto* v = new QVBoxLayout(conteudo_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(construirCabecalho());
  // Loading takes priority over the step: etapa_ still holds the step the read started from, which
  // is the one shown again if the read fails.
  if (carregando_) {
    v->addStretch();
    auto* l = rotuloImportacao(QStringLiteral("Lendo e analisando arquivo..."), kTextoImportacao);
    l->setObjectName(QStringLiteral("lendo"));
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    v->addStretch();
  } else {
    switch (etapa_) {
      case 1: {
        // the selection outgrows the card's height on small screens: it scrolls
        auto* rolagem = new QScrollArea;
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setMinimumHeight(470);
        // The child selectors stop at the scrolled page itself, so the card shows through it while
        // the panels deeper inside keep their own backgrounds.
        rolagem->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        rolagem->setWidget(construirEtapa1());
        v->addWidget(rolagem, 1);
        break;
      }
      case 2:
        v->addWidget(construirEtapa2(), 1);
        break;
      case 3:
        v->addWidget(construirEtapa3(), 1);
        break;
      default:
        v->addWidget(construirEtapa4(), 1);
        break;
    }
  }
  // There is no footer while reading or importing, so those states offer no button that could
  // start or cancel something.
  if (QWidget* r = construirRodape()) v->addWidget(r);
  raiz_->addWidget(conteudo_);
  conteudo_->show();  // at once, not on the next pass of the event loop
}

QWidget* ModalImportarProdutosDialog::construirCabecalho() {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  auto* marca = rotuloImportacao(QStringLiteral("⇪"),
                                 QStringLiteral("font-size:26px; color:#2563EB; background:#EFF6FF; "
                                                "border-radius:10px; padding:4px 12px;"),
                                 false);
  h->addWidget(marca);
  auto* textos = new QVBoxLayout;
  textos->addWidget(rotuloImportacao(QStringLiteral("Importar Produtos em Lote"), kTitulo));
  textos->addWidget(rotuloImportacao(
      QStringLiteral("Importe centenas de produtos rapidamente via Planilha Excel (CSV) ou JSON"), kTextoImportacao));
  h->addLayout(textos, 1);
  // The close button is left out during the import. fecharPeloCabecalho() and reject() test the
  // same step, so the other ways of closing are refused too.
  if (etapa_ != 3) {
    auto* fechar = AppButton::ghost(QStringLiteral("close"), QString(), [this] { fecharPeloCabecalho(); });
    fechar->setObjectName(QStringLiteral("fecharImportacao"));
    fechar->setToolTip(QStringLiteral("Fechar"));
    h->addWidget(fechar, 0, Qt::AlignTop);
  }
  return w;
}

// Builds the input step for the current mode. Only paste mode creates caixaTexto_; in file mode it
// stays null, and the code that uses it falls back to texto_.
QWidget* ModalImportarProdutosDialog::construirEtapa1() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* escolha = new QHBoxLayout;
  auto* arquivo = modoEntrada_ == 0 ? AppButton::primary(QStringLiteral("Selecionar Arquivo (.csv, .txt, .json)"),
                                                         [this] { setModoEntrada(0); })
                                    : AppButton::secondary(QStringLiteral("Selecionar Arquivo (.csv, .txt, .json)"),
                                                           [this] { setModoEntrada(0); });
  auto* colar =
      modoEntrada_ == 1
          ? AppButton::primary(QStringLiteral("Colar Texto / Tabela Direto"), [this] { setModoEntrada(1); })
          : AppButton::secondary(QStringLiteral("Colar Texto / Tabela Direto"), [this] { setModoEntrada(1); });
  arquivo->setObjectName(QStringLiteral("modoArquivo"));
  colar->setObjectName(QStringLiteral("modoColar"));
  escolha->addWidget(arquivo, 1);
  escolha->addWidget(colar, 1);
  v->addLayout(escolha);

  if (modoEntrada_ == 0) {
    // This local variable hides the helper function of the same name inside this block. The calls
    // to painel() further down are outside it and reach the function.
    auto* painel = new QWidget;
    painel->setObjectName(QStringLiteral("painelArquivo"));
    painel->setStyleSheet(
        QStringLiteral("#painelArquivo { background:#F8FAFC; border:2px dashed #93C5FD; border-radius:12px; }"));
    painel->setCursor(Qt::PointingHandCursor);
    auto* pv = new QVBoxLayout(painel);
    pv->setContentsMargins(20, 18, 20, 18);
    auto* marca = rotuloImportacao(QStringLiteral("⇪"), QStringLiteral("font-size:30px; color:#2563EB;"), false);
    marca->setAlignment(Qt::AlignCenter);
    pv->addWidget(marca);
    auto* t1 = rotuloImportacao(QStringLiteral("Clique para selecionar sua planilha ou arquivo de produtos"),
                                QStringLiteral("font-size:15px; font-weight:600; color:#0F172A;"));
    t1->setAlignment(Qt::AlignCenter);
    pv->addWidget(t1);
    auto* t2 =
        rotuloImportacao(QStringLiteral("Formatos suportados: .csv, .txt (delimitado por ponto-e-vírgula com ou sem "
                                        "cabeçalho) e .json"),
                         kTextoImportacao);
    t2->setAlignment(Qt::AlignCenter);
    pv->addWidget(t2);
    auto* localizar =
        AppButton::primary(QStringLiteral("Localizar Arquivo no Computador"), [this] { selecionarArquivo(); });
    localizar->setObjectName(QStringLiteral("localizarArquivo"));
    pv->addWidget(localizar, 0, Qt::AlignCenter);
    v->addWidget(painel);
  } else {
    v->addWidget(rotuloImportacao(QStringLiteral("Cole os produtos abaixo (delimitados por ponto-e-vírgula \";\"):"),
                                  kTextoImportacao));
    caixaTexto_ = new QPlainTextEdit;
    caixaTexto_->setObjectName(QStringLiteral("caixaTexto"));
    caixaTexto_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    caixaTexto_->setPlaceholderText(
        QStringLiteral("Exemplo:\nMACARRÃO GALO AMARELO 400G;7896022208035;1;2,99;2,49;0;1;UN;;00000000;;;\n"
                       "LAMPADA ELGIN LED 40W;7897013585678;2;18,50;15,49;3;1;UN;;00000000;;;"));
    // Puts back the text saved by reconstruir(), so going to file mode and back does not lose what
    // was pasted.
    caixaTexto_->setPlainText(texto_);
    caixaTexto_->setMinimumHeight(140);
    v->addWidget(caixaTexto_);
    auto* botoes = new QHBoxLayout;
    // Both the stored text and the box are cleared. If the box kept its content, the next rebuild
    // would copy it back into texto_.
    auto* limpar = AppButton::secondary(QStringLiteral("Limpar Caixa"), [this] {
      texto_.clear();
      if (caixaTexto_) caixaTexto_->clear();
    });
    limpar->setObjectName(QStringLiteral("limparCaixa"));
    auto* processar =
        AppButton::primary(QStringLiteral("Processar e Visualizar Produtos"), [this] { processarTextoColado(); });
    processar->setObjectName(QStringLiteral("processarTexto"));
    botoes->addWidget(limpar);
    botoes->addStretch();
    botoes->addWidget(processar);
    v->addLayout(botoes);
  }

  auto* modelo = new QWidget;
  painel(modelo, QStringLiteral("painelModelo"));
  auto* mh = new QHBoxLayout(modelo);
  auto* mt = new QVBoxLayout;
  mt->addWidget(rotuloImportacao(QStringLiteral("Ainda não tem a planilha pronta?"),
                                 QStringLiteral("font-weight:700; color:#0F172A; border:none; padding:0;")));
  mt->addWidget(
      rotuloImportacao(QStringLiteral("Baixe nosso modelo preenchido com exemplos para facilitar o preenchimento no "
                                      "Excel."),
                       QStringLiteral("color:#475569; border:none; padding:0;")));
  mh->addLayout(mt, 1);
  auto* csv = AppButton::secondary(QStringLiteral("Modelo Excel (.csv)"), [this] { baixarModeloCsv(); });
  csv->setObjectName(QStringLiteral("modeloCsv"));
  auto* json = AppButton::secondary(QStringLiteral("Modelo JSON"), [this] { baixarModeloJson(); });
  json->setObjectName(QStringLiteral("modeloJson"));
  mh->addWidget(csv);
  mh->addWidget(json);
  v->addWidget(modelo);

  QStringList linhas = {QStringLiteral("• Descrição (Nome do Produto) — Obrigatório"),
                        QStringLiteral("• Código de Barras (EAN / GTIN)"),
                        QStringLiteral("• Código Interno (se não informado, o sistema gera sequencial)"),
                        QStringLiteral("• Preço de Venda e Preço de Custo (ex: 9,90 ou 9.90)"),
                        QStringLiteral("• Estoque e Estoque Mínimo"),
                        QStringLiteral("• Unidade (UN, KG, PCT, CX, L, etc.)"),
                        QStringLiteral("• Categoria (criada automaticamente se não existir)"),
                        QStringLiteral("• NCM e CEST para emissão fiscal")};
  auto* ajuda = new QWidget;
  painel(ajuda, QStringLiteral("painelAjuda"));
  auto* av = new QVBoxLayout(ajuda);
  av->addWidget(rotuloImportacao(QStringLiteral("Campos reconhecidos automaticamente:"),
                                 QStringLiteral("font-weight:700; color:#0F172A; border:none; padding:0;")));
  av->addWidget(
      rotuloImportacao(linhas.join(QLatin1Char('\n')), QStringLiteral("color:#475569; border:none; padding:0;")));
  v->addWidget(ajuda);
  v->addStretch();
  return w;
}

// Builds the preview from itens_ without changing it. Invalid rows are listed as well, so the user
// can see the reason next to each one.
QWidget* ModalImportarProdutosDialog::construirEtapa2() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  int validos = 0, duplicados = 0;
  // The two counts are independent, since a row can be both valid and a duplicate. With 10 rows, 8
  // valid and 3 duplicates, the badges show 10, 8, 3 and 2 invalid, which need not add up to the
  // total.
  for (const auto& it : itens_) {
    if (it.valido) ++validos;
    if (it.duplicado) ++duplicados;
  }
  const int invalidos = static_cast<int>(itens_.size()) - validos;
  auto* resumo = new QHBoxLayout;
  auto badge = [&](const QString& nome, int n, const QString& cor) {
    auto* b = rotuloImportacao(nome + QStringLiteral(": ") + QString::number(n),
                               QStringLiteral("background:%1; color:#0F172A; border-radius:8px; padding:6px 10px; "
                                              "font-weight:600;")
                                   .arg(cor),
                               false);
    b->setObjectName(QStringLiteral("badge_") + nome);
    resumo->addWidget(b);
  };
  badge(QStringLiteral("Total Lido"), static_cast<int>(itens_.size()), QStringLiteral("#E2E8F0"));
  badge(QStringLiteral("Válidos"), validos, QStringLiteral("#DCFCE7"));
  if (duplicados > 0) badge(QStringLiteral("Já Cadastrados"), duplicados, QStringLiteral("#FEF3C7"));
  if (invalidos > 0) badge(QStringLiteral("Incompletos/Erros"), invalidos, QStringLiteral("#FEE2E2"));
  resumo->addStretch();
  auto* outro = AppButton::secondary(QStringLiteral("Escolher Outro Arquivo"), [this] { voltar(); });
  resumo->addWidget(outro);
  v->addLayout(resumo);

  if (duplicados > 0) {
    auto* aviso = new QWidget;
    // Without a selector this style also reaches the children, which is why the label below
    // switches its own border off.
    aviso->setStyleSheet(QStringLiteral("background:#FFFBEB; border:1px solid #FDE68A; border-radius:8px;"));
    auto* ah = new QHBoxLayout(aviso);
    ah->addWidget(
        rotuloImportacao(QStringLiteral("Foram detectados %1 produtos com código de barras ou código já existente no "
                                        "sistema.")
                             .arg(duplicados),
                         QStringLiteral("color:#92400E; border:none;")),
        1);
    auto* chave = new QCheckBox(QStringLiteral("Atualizar dados existentes?"));
    chave->setObjectName(QStringLiteral("atualizarExistentes"));
    chave->setChecked(atualizarExistentes_);
    // The choice is written to the dialog at once because the check box is lost at the next
    // rebuild. It therefore survives going back and reading another file.
    connect(chave, &QCheckBox::toggled, this, [this](bool on) { atualizarExistentes_ = on; });
    ah->addWidget(chave);
    v->addWidget(aviso);
  }

  auto* tabela = new QTableWidget(static_cast<int>(itens_.size()), 3);
  tabela->setObjectName(QStringLiteral("previa"));
  tabela->horizontalHeader()->hide();
  tabela->verticalHeader()->hide();
  tabela->setShowGrid(false);
  tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela->setSelectionMode(QAbstractItemView::NoSelection);
  tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  tabela->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  tabela->setStyleSheet(
      QStringLiteral("QTableWidget { border:1px solid #E2E8F0; border-radius:8px; } "
                     "QTableWidget::item { border-bottom:1px solid #F1F5F9; padding:4px; }"));
  for (int i = 0; i < itens_.size(); ++i) {
    const auto& it = itens_.at(i);
    // Being invalid outranks being a duplicate, for the symbol as for its colour: a row that is
    // both shows the red cross. The duplicate mark is thus left for rows that are valid.
    auto* marca = new QTableWidgetItem(!it.valido     ? QStringLiteral("✖")
                                       : it.duplicado ? QStringLiteral("⟳")
                                                      : QStringLiteral("✔"));
    marca->setForeground(!it.valido ? QColor(0xDC2626) : it.duplicado ? QColor(0xD97706) : QColor(0x16A34A));
    tabela->setItem(i, 0, marca);
    // Barcode and category appear only when the row has them, while the unit always closes the
    // line. An error and a duplicate warning each add a line of their own, so a row can take from
    // two to four lines of text or more.
    QString detalhes;
    if (it.codigoBarras) detalhes += QStringLiteral("EAN: ") + *it.codigoBarras + QStringLiteral("  •  ");
    if (it.categoria) detalhes += QStringLiteral("Cat: ") + *it.categoria + QStringLiteral("  •  ");
    detalhes += QStringLiteral("UN: ") + it.unidade;
    if (it.erro) detalhes += QLatin1Char('\n') + *it.erro;
    if (it.duplicado && it.aviso) detalhes += QLatin1Char('\n') + *it.aviso;
    const QString nome = it.descricao.isEmpty() ? QStringLiteral("(Produto sem nome)") : it.descricao;
    auto* texto = new QTableWidgetItem(nome + QLatin1Char('\n') + detalhes);
    if (!it.valido) texto->setForeground(QColor(0xDC2626));
    tabela->setItem(i, 1, texto);
    auto* valores = new QTableWidgetItem(QStringLiteral("Preço Venda: ") +
                                         CurrencyFormatter::formatCentavos(it.precoVendaCentavos) +
                                         QStringLiteral("\nEstoque: ") + textoEstoque(it.estoque, it.unidade));
    valores->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tabela->setItem(i, 2, valores);
  }
  // Has to come after the rows are filled, because the heights are worked out from the text, which
  // varies in its number of lines.
  tabela->resizeRowsToContents();
  v->addWidget(tabela, 1);
  return w;
}

// Creates the three progress widgets that atualizarProgresso() writes to. They stay valid until
// the next reconstruir(), which clears the pointers.
QWidget* ModalImportarProdutosDialog::construirEtapa3() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->addStretch();
  auto* marca = rotuloImportacao(QStringLiteral("⟳"), QStringLiteral("font-size:34px; color:#2563EB;"), false);
  marca->setAlignment(Qt::AlignCenter);
  v->addWidget(marca);
  auto* t = rotuloImportacao(QStringLiteral("Importando produtos no banco de dados..."), kTitulo);
  t->setAlignment(Qt::AlignCenter);
  v->addWidget(t);
  rotuloProgresso_ = rotuloImportacao(QString(), kTextoImportacao);
  rotuloProgresso_->setObjectName(QStringLiteral("processando"));
  rotuloProgresso_->setAlignment(Qt::AlignCenter);
  v->addWidget(rotuloProgresso_);
  barra_ = new QProgressBar;
  // The bar counts in thousandths, which moves more smoothly than whole percentages. The range
  // must match the factor of 1000 in atualizarProgresso().
  barra_->setRange(0, 1000);
  barra_->setTextVisible(false);
  v->addWidget(barra_);
  percentual_ = rotuloImportacao(QString(), kTextoImportacao);
  percentual_->setAlignment(Qt::AlignCenter);
  v->addWidget(percentual_);
  v->addStretch();
  // Fills the new widgets from the stored counts, so the step opens with text such as "0 de 10"
  // before the first report, and a rebuild would not lose progress.
  atualizarProgresso(processados_, total_);
  return w;
}

QWidget* ModalImportarProdutosDialog::construirEtapa4() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  // Without a stored result, a default-constructed one is used, so the page can still be built.
  const ResultadoImportacaoProdutos r = resultado_.value_or(ResultadoImportacaoProdutos{});
  auto* marca = rotuloImportacao(QStringLiteral("✔"), QStringLiteral("font-size:34px; color:#16A34A;"), false);
  marca->setAlignment(Qt::AlignCenter);
  v->addWidget(marca);
  auto* t = rotuloImportacao(QStringLiteral("Importação Concluída com Sucesso!"), kTitulo);
  t->setAlignment(Qt::AlignCenter);
  v->addWidget(t);
  auto* s = rotuloImportacao(
      QStringLiteral("O catálogo do Balcora foi atualizado e os produtos já estão disponíveis no PDV."),
      kTextoImportacao);
  s->setAlignment(Qt::AlignCenter);
  v->addWidget(s);
  auto* cards = new QHBoxLayout;
  // The name goes into the markup as it is, so it must not contain HTML characters; the calls
  // below pass fixed text. All three values are given in one arg() call, so a placeholder inside
  // one of them is not replaced by the next.
  auto card = [&](const QString& nome, int n, const QString& cor) {
    auto* c = rico(rotuloImportacao(QStringLiteral("<div style='font-size:24px; font-weight:700; color:%1'>%2</div>%3")
                                        .arg(cor, QString::number(n), nome),
                                    kCartao, false));
    c->setObjectName(QStringLiteral("resultado_") + nome);
    c->setAlignment(Qt::AlignCenter);
    cards->addWidget(c, 1);
  };
  card(QStringLiteral("Novos Cadastrados"), r.inseridos, QStringLiteral("#16A34A"));
  card(QStringLiteral("Atualizados"), r.atualizados, QStringLiteral("#2563EB"));
  if (r.ignorados > 0) card(QStringLiteral("Ignorados"), r.ignorados, QStringLiteral("#64748B"));
  if (r.comErro > 0) card(QStringLiteral("Com Erros"), r.comErro, QStringLiteral("#DC2626"));
  v->addLayout(cards);
  if (!r.mensagensErro.isEmpty()) {
    QStringList linhas;
    // At most five messages are listed so that the box stays small. With 8 messages, five lines
    // appear, followed by "... e mais 3 item(s)".
    for (int i = 0; i < r.mensagensErro.size() && i < 5; ++i) linhas << QStringLiteral("• ") + r.mensagensErro.at(i);
    if (r.mensagensErro.size() > 5) linhas << QStringLiteral("... e mais %1 item(s)").arg(r.mensagensErro.size() - 5);
    auto* caixa =
        rotuloImportacao(QStringLiteral("Itens que não puderam ser importados:\n") + linhas.join(QLatin1Char('\n')),
                         QStringLiteral("background:#FEF2F2; color:#991B1B; border:1px solid #FECACA; "
                                        "border-radius:8px; padding:10px;"));
    caixa->setObjectName(QStringLiteral("errosImportacao"));
    v->addWidget(caixa);
  }
  v->addStretch();
  return w;
}

QWidget* ModalImportarProdutosDialog::construirRodape() {
  if (carregando_ || etapa_ == 3) return nullptr;
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  if (etapa_ == 1) {
    h->addStretch();
    auto* c = AppButton::secondary(QStringLiteral("Cancelar"), [this] { cancelar(); });
    c->setObjectName(QStringLiteral("cancelarImportacao"));
    h->addWidget(c);
  } else if (etapa_ == 2) {
    // Counted again from itens_ so that the button shows valid rows only, while the import
    // receives the whole list. With 8 valid rows out of 10, the button says 8 and progress starts
    // at 0 of 10.
    int validos = 0;
    for (const auto& it : itens_)
      if (it.valido) ++validos;
    h->addWidget(
        rotuloImportacao(QStringLiteral("Arquivo: ") + nomeArquivo_.value_or(QString()), kTextoImportacao, false));
    h->addStretch();
    h->addWidget(AppButton::secondary(QStringLiteral("Voltar"), [this] { voltar(); }));
    auto* iniciar = AppButton::primary(QStringLiteral("Iniciar Importação (%1 Produtos)").arg(validos),
                                       [this] { iniciarImportacao(); });
    iniciar->setObjectName(QStringLiteral("iniciarImportacao"));
    // With no valid row the import cannot be started from here; iniciarImportacao() itself only
    // checks the step and that the list is not empty.
    iniciar->setEnabled(validos > 0);
    h->addWidget(iniciar);
  } else {
    h->addStretch();
    auto* c = AppButton::primary(QStringLiteral("Concluir e Ver Produtos"), [this] { concluir(); });
    c->setObjectName(QStringLiteral("concluirImportacao"));
    h->addWidget(c);
  }
  return w;
}

// Shared by the file and paste paths. The function passed in runs in the background and must not
// touch the dialog or its widgets, so both callers capture just the service address and a copy of
// their input.
void ModalImportarProdutosDialog::lerEmSegundoPlano(std::function<QList<ProdutoImportadoItem>()> leitura,
                                                    const QString& tituloErro, const QString& prefixoErro) {
  // Set before the rebuild so that the waiting text replaces the inputs. The same flag turns away
  // a second read in selecionarArquivo() and processarTextoColado().
  carregando_ = true;
  reconstruir();
  QPointer<ModalImportarProdutosDialog> self(this);
  runInBackground<QList<ProdutoImportadoItem>>(
      this, std::move(leitura),
      [self, tituloErro, prefixoErro](QList<ProdutoImportadoItem> itens, std::exception_ptr erro) {
        // The header's close button stays available while reading, so the dialog may be gone by
        // the time the result arrives. The result is then dropped.
        if (!self) return;
        self->carregando_ = false;
        if (erro) {
          // The step was not advanced, so this brings back the input page with its mode and text.
          // It happens before the message, so the popup opens over a page that can be used again.
          self->reconstruir();
          showBlurredPopup(self, prefixoErro + textoErro(erro), tituloErro, PopupType::error);
          return;
        }
        self->itens_ = std::move(itens);
        // The rows must be in place before the rebuild, because the preview and the count on the
        // footer button both come from itens_.
        self->etapa_ = 2;
        self->reconstruir();
      });
}

// Opens the file picker and hands the chosen file to a background read. Cancelling the picker
// leaves everything as it was.
void ModalImportarProdutosDialog::selecionarArquivo() {
  if (carregando_) return;
  const auto caminho = SeletorArquivos::escolherArquivo(QStringLiteral("Importar Produtos"),
                                                        QStringLiteral("Planilhas Excel ou JSON (*.csv *.txt *.json)"));
  if (!caminho) return;
  // Kept for the preview's footer, which shows the bare file name without its folder.
  nomeArquivo_ = QFileInfo(*caminho).fileName();
  ImportacaoProdutosService* s = &servico();
  const QString c = *caminho;
  lerEmSegundoPlano(
      [s, c] {
        QFile f(c);
        // Failing to open is turned into an exception, since this runs in the background and
        // cannot show a message. It reaches the callback as an exception_ptr, where the popup is
        // shown.
        if (!f.open(QIODevice::ReadOnly)) throw AppException(f.errorString());
        return s->processarArquivo(f.readAll(), QFileInfo(c).fileName());
      },
      QStringLiteral("Erro ao Ler Arquivo"), QStringLiteral("Não foi possível ler o arquivo selecionado: "));
}

void ModalImportarProdutosDialog::processarTextoColado() {
  if (carregando_) return;
  // The box holds the latest text while it is open; without one, text given through
  // setTextoColado() is used. Trimming makes input of spaces and line breaks count as empty, so it
  // gets the warning below instead of being processed.
  const QString texto = (caixaTexto_ ? caixaTexto_->toPlainText() : texto_).trimmed();
  if (texto.isEmpty()) {
    showBlurredPopup(this,
                     QStringLiteral("Por favor, cole os dados dos produtos na caixa de texto antes de prosseguir."),
                     QStringLiteral("Texto Vazio"), PopupType::warning);
    return;
  }
  nomeArquivo_ = QStringLiteral("Texto Colado Manualmente");
  ImportacaoProdutosService* s = &servico();
  lerEmSegundoPlano([s, texto] { return s->processarTexto(texto); }, QStringLiteral("Erro ao Processar Dados"),
                    QStringLiteral("Não foi possível ler os dados informados: "));
}

// Saves a template and reports the outcome in a popup; cancelling the picker shows nothing. The
// success message must contain %1, which becomes the chosen path.
void ModalImportarProdutosDialog::salvarModelo(const QByteArray& bytes, const QString& nome, const QString& filtro,
                                               const QString& extensao, const QString& tituloOk,
                                               const QString& mensagemOk, const QString& tituloErro,
                                               const QString& prefixoErro) {
  const auto caminho = SeletorArquivos::salvarArquivo(QStringLiteral("Salvar Modelo"), nome, filtro, extensao);
  if (!caminho) return;
  QSaveFile f(*caminho);
  // The order matters: QSaveFile writes to a temporary file and replaces the target only in
  // commit(). If opening, writing every byte or committing fails, a file already at that path
  // keeps its content.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    showBlurredPopup(this, prefixoErro + f.errorString(), tituloErro, PopupType::error);
    return;
  }
  // The file is read back and compared byte by byte, so success is announced only when what can be
  // read from the path equals what was meant to be written.
  QFile lido(*caminho);
  if (!lido.open(QIODevice::ReadOnly) || lido.readAll() != bytes) {
    showBlurredPopup(this, prefixoErro + QStringLiteral("o arquivo gravado não confere."), tituloErro,
                     PopupType::error);
    return;
  }
  showBlurredPopup(this, mensagemOk.arg(*caminho), tituloOk, PopupType::success);
}

void ModalImportarProdutosDialog::baixarModeloCsv() {
  salvarModelo(
      ImportacaoProdutosService::gerarModeloCsvBytes(), QStringLiteral("modelo_produtos_balcora.csv"),
      QStringLiteral("Planilha Excel / CSV (*.csv)"), QStringLiteral("csv"), QStringLiteral("Modelo Salvo com Sucesso"),
      QStringLiteral("Arquivo salvo em:\n%1\n\nAbra no Excel, preencha seus produtos e salve para importar!"),
      QStringLiteral("Falha ao Salvar Modelo"), QStringLiteral("Não foi possível salvar o arquivo de modelo: "));
}

void ModalImportarProdutosDialog::baixarModeloJson() {
  salvarModelo(ImportacaoProdutosService::gerarModeloJsonString().toUtf8(),
               QStringLiteral("modelo_produtos_balcora.json"), QStringLiteral("Arquivo JSON (*.json)"),
               QStringLiteral("json"), QStringLiteral("Modelo JSON Salvo"), QStringLiteral("Arquivo salvo em:\n%1"),
               QStringLiteral("Falha ao Salvar Modelo JSON"), QStringLiteral("Não foi possível salvar o arquivo: "));
}

// Stores the counts as well as showing them, so construirEtapa3() can start from them. Each widget
// is tested because a queued report may be handled after the progress page has been replaced.
void ModalImportarProdutosDialog::atualizarProgresso(int processados, int total) {
  processados_ = processados;
  total_ = total;
  // A total of zero or less gives 0 instead of a division by zero. For 37 of 120 the fraction is
  // about 0.308, so the bar goes to 308 and the text, cut to a whole number, says 30%.
  const double progresso = total < 1 ? 0.0 : static_cast<double>(processados) / total;
  if (rotuloProgresso_)
    rotuloProgresso_->setText(QStringLiteral("Processando item %1 de %2").arg(processados).arg(total));
  if (barra_) barra_->setValue(static_cast<int>(progresso * 1000));
  if (percentual_) percentual_->setText(QStringLiteral("%1% concluído").arg(static_cast<int>(progresso * 100)));
}

// Moves from the preview to the progress page and runs the import in the background. Changing
// etapa_ first also makes a second call return at the check below, so one preview cannot start two
// imports at once.
void ModalImportarProdutosDialog::iniciarImportacao() {
  if (itens_.isEmpty() || etapa_ != 2) return;
  etapa_ = 3;
  processados_ = 0;
  total_ = static_cast<int>(itens_.size());
  reconstruir();
  QPointer<ModalImportarProdutosDialog> self(this);
  ImportacaoProdutosService* s = &servico();
  // The job works on its own copies of the rows and options, so nothing changed in the dialog
  // meanwhile affects it. itens_ stays filled, which is what allows a return to the preview after
  // a failure.
  const QList<ProdutoImportadoItem> itens = itens_;
  const bool atualizar = atualizarExistentes_;
  const QString filial = deps_.filialId;
  runInBackground<std::optional<ResultadoImportacaoProdutos>>(
      this,
      [s, itens, atualizar, filial, self]() -> std::optional<ResultadoImportacaoProdutos> {
        return s->executarImportacao(
            atualizar, itens,
            [self](int p, int t) {
              // Progress is posted to the application object, so the widgets are touched in the
              // GUI thread and the import does not wait for them. The dialog is tested when the
              // posted call runs, since it may have been destroyed in between.
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [self, p, t] {
                    if (self) self->atualizarProgresso(p, t);
                  },
                  Qt::QueuedConnection);
            },
            filial);
      },
      [self](std::optional<ResultadoImportacaoProdutos> r, std::exception_ptr erro) {
        if (!self) return;
        if (erro || !r) {
          // the transaction rolled back: nothing was written, the preview is kept
          Log::warn(QStringLiteral("[ModalImportarProdutosDialog] Falha na importação: ") + textoErro(erro));
          // Going back to step 2 with itens_ untouched lets the user try again without reading the
          // input a second time.
          self->etapa_ = 2;
          self->reconstruir();
          showBlurredPopup(
              self,
              QStringLiteral("Nenhum produto foi gravado. Não foi possível concluir a importação: ") + textoErro(erro),
              QStringLiteral("Falha na Importação"), PopupType::error);
          return;
        }
        // Called as soon as the import succeeds and not on closing, so the listener is told
        // however the user later leaves the result page.
        if (self->deps_.aoImportar) self->deps_.aoImportar();
        // From here on resultado_ has a value, and that is how the header button and reject() know
        // to report true when the dialog closes.
        self->resultado_ = std::move(r);
        self->etapa_ = 4;
        self->reconstruir();
      });
}

// Works only from the preview, and serves both "Voltar" and "Escolher Outro Arquivo". The mode and
// pasted text are kept, so the user lands on the same input as before.
void ModalImportarProdutosDialog::voltar() {
  if (etapa_ != 2) return;
  etapa_ = 1;
  reconstruir();
}

// Reports true if an import was completed and false if not. The step is checked here too, although
// the button is absent during the import.
void ModalImportarProdutosDialog::fecharPeloCabecalho() {
  if (etapa_ == 3) return;
  encerrar(resultado_.has_value());
}

// Reports an empty value, which lets the caller tell an explicit cancel from closing by the header
// or reject(), where false is sent.
void ModalImportarProdutosDialog::cancelar() {
  if (etapa_ != 1) return;
  encerrar(std::nullopt);
}

void ModalImportarProdutosDialog::concluir() {
  if (etapa_ != 4) return;
  encerrar(true);
}

// The single exit for every way of closing. A second call does nothing, so aoFechar runs at most
// once.
void ModalImportarProdutosDialog::encerrar(std::optional<bool> valor) {
  if (encerrado_) return;
  // Set before close(), because closing can itself lead to reject(), which must then pass on to
  // the base class instead of coming back here.
  encerrado_ = true;
  // Copied to a local because the dialog deletes itself on close, so the call after close() must
  // not depend on a member. The callback comes last, when the dialog has already been told to
  // close.
  AoFechar aoFechar = aoFechar_;
  close();
  if (aoFechar) aoFechar(valor);
}

// Handles rejection such as the Escape key. The first time it goes through encerrar(), so the
// caller is still notified; once that has begun, the base class finishes the job. During the
// import it is ignored, which keeps the dialog open until there is a result.
void ModalImportarProdutosDialog::reject() {
  if (encerrado_) {
    AppOverlayDialog::reject();
    return;
  }
  if (etapa_ == 3) return;
  encerrar(resultado_.has_value());
}
