/*
 * Turns the outcome of a fiscal operation into the texts and buttons of a popup. resolve first
 * decides whether the refusal came from this computer's own checks, then works out a status code
 * and a message, and runs through an ordered chain of tests on status, code and message words
 * where the first match supplies the texts. For local refusals the causes are split into lines and
 * each is mapped to advice. The technical details and the buttons are added last, the buttons
 * following the branch taken.
 */
#include "services/fiscal/fiscal_message_resolver.h"

#include <QRegularExpression>

#include "services/fiscal/fiscal_document_service.h"

namespace {

// What the popup's title says could not be done, by the operation named.
QString acaoDaOperacao(const QString& operacao) {
  // Names with accents are compared through QStringLiteral because QLatin1String would read their
  // UTF-8 bytes as separate characters. Any other operation name, an empty one included, is worded
  // as an authorization.
  if (operacao == QLatin1String("Cancelamento")) return QStringLiteral("cancelar o documento fiscal");
  if (operacao == QStringLiteral("Inutilização")) return QStringLiteral("inutilizar a numeração fiscal");
  if (operacao == QStringLiteral("Carta de Correção")) return QStringLiteral("registrar a carta de correção");
  if (operacao == QLatin1String("Consulta")) return QStringLiteral("consultar o documento fiscal");
  return QStringLiteral("autorizar a nota fiscal");
}

bool fmrPresente(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

bool fmrContemAlgum(const QString& texto, std::initializer_list<const char*> fragmentos) {
  // The match is exact in case and accents, so texto must already be lower case and some callers
  // list a word both ways, as in "conexão" and "conexao".
  for (const char* f : fragmentos)
    if (texto.contains(QString::fromUtf8(f))) return true;
  return false;
}

// Each branch of resolve fills this by position. The four texts share one type, so swapping two of
// them here would swap them in the popup without a compile error.
struct TextosMensagemFiscal {
  QString titulo;
  QString explicacao;
  QString consequencia;
  bool sucesso = false;
  QString proximosPassos;
};

// What to fix for one cause found by the local checks (in lower case).
QString conselhoDaCausa(const QString& causa, const QString& tipoDocumento) {
  // an item's own cause names the item first: its text may mention the consumer too
  if (causa.startsWith(QStringLiteral("item ")) || causa.startsWith(QStringLiteral("produto ")) ||
      causa.contains(QStringLiteral("ncm")) || causa.contains(QStringLiteral("cest")) ||
      causa.contains(QStringLiteral("origem da mercadoria")))
    return QStringLiteral(
        "Abra o cadastro do produto indicado acima (Produtos › Produtos) e preencha o campo "
        "apontado (NCM com 8 dígitos, CEST com 7, origem de 0 a 8).");
  // Reached only by causes that are not about a product. A CPF or CNPJ problem is separated from
  // the rest because an NFC-e has a second way out, leaving the consumer unidentified, which the
  // other documents are not offered.
  if (causa.contains(QStringLiteral("consumidor")) || causa.contains(QStringLiteral("destinatário"))) {
    if (causa.contains(QStringLiteral("cpf")) || causa.contains(QStringLiteral("cnpj")))
      return tipoDocumento == QLatin1String("NFC-e")
                 ? QStringLiteral(
                       "Corrija o CPF/CNPJ do consumidor no cadastro do cliente (Clientes) ou emita sem "
                       "identificar o consumidor.")
                 : QStringLiteral("Corrija o CPF/CNPJ do destinatário no cadastro do cliente (Clientes).");
    return QStringLiteral(
        "Complete os dados do destinatário apontados acima (nome, endereço, UF e CEP) no cadastro do cliente "
        "(Clientes).");
  }
  // Tested before the issuer's data, so a cause naming both the certificate and the issuer sends
  // the user to the certificate.
  if (causa.contains(QStringLiteral("certificado")))
    return QStringLiteral(
        "Confira o certificado digital A1 em Configurações Fiscais (arquivo, senha, validade e CNPJ da empresa).");
  if (causa.contains(QStringLiteral("csc")) || causa.contains(QStringLiteral("série")) ||
      causa.contains(QStringLiteral("natureza da operação")) || causa.contains(QStringLiteral("emitente")))
    return QStringLiteral(
        "Corrija o dado indicado acima em Configurações Fiscais (empresa, CSC, série e natureza da operação).");
  if (causa.contains(QStringLiteral("terminal")))
    return QStringLiteral(
        "Cadastre este computador como terminal em Configurações › Terminais e habilite nele a emissão de NFC-e.");
  return QStringLiteral("Corrija o dado indicado acima.");
}

// The causes the local checks wrote, one a line, without their heading.
QStringList causasLocais(const QString& texto) {
  static const QString cabecalho = QString::fromUtf8(FiscalDocumentService::kPrefixoErrosValidacao);
  QStringList causas;
  for (const QString& linha : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString causa = linha.trimmed();
    // The heading is compared without case because resolve passes the text both as written and in
    // lower case. An exact comparison would keep the lower-case heading as a cause and add the
    // generic advice for it.
    if (!causa.isEmpty() && causa.compare(cabecalho, Qt::CaseInsensitive) != 0) causas << causa;
  }
  return causas;
}

// What to fix and where, for a refusal of the local checks: one advice per kind of cause
// found, in their order, then where to send it again.
QString proximosPassosLocais(const QString& texto, const QString& tipoDocumento, bool daVenda) {
  QStringList conselhos;
  for (const QString& causa : causasLocais(texto)) {
    const QString c = conselhoDaCausa(causa.toLower(), tipoDocumento);
    // Three products without NCM give the product advice once; with a certificate cause after them
    // the result is two advices and the resend line, three lines in all.
    if (!conselhos.contains(c)) conselhos << c;
  }
  if (conselhos.isEmpty()) conselhos << QStringLiteral("Corrija o dado indicado acima.");
  // only a sale has a detail to resend from; a document made on its own screen is emitted there again
  const QString reenviar =
      daVenda ? QStringLiteral("Depois, reenvie a ") + tipoDocumento +
                    QStringLiteral(" pelo detalhe da venda em Vendas (\"Corrigir e Reenviar ") + tipoDocumento +
                    QStringLiteral("\").")
              : QStringLiteral("Depois, emita a ") + tipoDocumento + QStringLiteral(" de novo nesta tela.");
  conselhos << reenviar;
  return conselhos.join(QLatin1Char('\n'));
}

}  // namespace

std::optional<QString> FiscalMessageResolver::_extrairCStat(const std::optional<QString>& cstat,
                                                            const std::optional<QString>& mensagemSefaz) {
  // The explicit code wins over the message. Its digits are kept whatever surrounds them, so
  // "cStat 204" gives "204"; a blank value or one with no digits falls through to the message.
  if (cstat && !cstat->trimmed().isEmpty()) {
    QString digitos;
    // QChar::isDigit also accepts digits of other scripts, which would never equal the codes
    // compared in resolve; the limit of 128 leaves 0 to 9.
    for (const QChar c : *cstat)
      if (c.isDigit() && c.unicode() < 128) digitos.append(c);
    digitos = digitos.trimmed();
    if (!digitos.isEmpty()) return digitos;
  }
  if (mensagemSefaz) {
    // Takes the first three digits in a row, bracketed or not: "Rejeição [539]" gives "539". With
    // no such run the result is empty, and resolve goes by status and words alone.
    static const QRegularExpression tres(QStringLiteral("\\[?([0-9]{3})\\]?"));
    const auto m = tres.match(*mensagemSefaz);
    if (m.hasMatch()) return m.captured(1);
  }
  return std::nullopt;
}

QString FiscalMessageResolver::_descreverModelo(const QString& modelo, const QString& tipo) {
  // Either the model number or the type name is enough, and earlier lines win. An empty model with
  // "CT-e" gives "CT-e (57)"; a model none of the lines knows is put after the type, as in "X
  // (99)".
  if (modelo == QLatin1String("65") || tipo == QLatin1String("NFC-e")) return QStringLiteral("NFC-e (65)");
  if (modelo == QLatin1String("55") || tipo == QLatin1String("NF-e")) return QStringLiteral("NF-e (55)");
  if (modelo == QLatin1String("57") || tipo == QLatin1String("CT-e")) return QStringLiteral("CT-e (57)");
  if (modelo == QLatin1String("58") || tipo == QLatin1String("MDF-e")) return QStringLiteral("MDF-e (58)");
  if (tipo == QLatin1String("NFS-e")) return QStringLiteral("NFS-e");
  if (!modelo.isEmpty()) return tipo + QStringLiteral(" (") + modelo + QLatin1Char(')');
  return tipo;
}

QString FiscalMessageResolver::_formatarDataHora(const QDateTime& d) {
  // Uses the date and time as the value holds them, with no change of time zone. Day, month and
  // time parts are padded to two digits, so 7 shows as 07.
  const QDate dia = d.date();
  const QTime hora = d.time();
  return QStringLiteral("%1/%2/%3 às %4:%5:%6")
      .arg(dia.day(), 2, 10, QLatin1Char('0'))
      .arg(dia.month(), 2, 10, QLatin1Char('0'))
      .arg(dia.year())
      .arg(hora.hour(), 2, 10, QLatin1Char('0'))
      .arg(hora.minute(), 2, 10, QLatin1Char('0'))
      .arg(hora.second(), 2, 10, QLatin1Char('0'));
}

FiscalResolvedMessage FiscalMessageResolver::resolve(const FiscalMessageContext& c) {
  // refused by this computer's own checks: nothing reached the authority, so no digits of the
  // text (a product code, a CPF) are read as its status code
  const bool local =
      c.status.value_or(QString()) == QLatin1String("ERRO_VALIDACAO") && !_extrairCStat(c.cstat, std::nullopt);
  // An ERRO_VALIDACAO that carries a code of its own, such as 225, is not local: it is resolved by
  // that code like an answer from the authority.
  const std::optional<QString> codigo = local ? std::nullopt : _extrairCStat(c.cstat, c.mensagemSefaz);
  // The technical error stands in only when there is no message. It is searched for words below
  // but never for a status code.
  const QString textoMensagem =
      c.mensagemSefaz && !c.mensagemSefaz->isEmpty() ? *c.mensagemSefaz : c.erroTecnico.value_or(QString());
  // Lower case is for the word searches; textoMensagem keeps its spelling for what the user reads.
  const QString texto = textoMensagem.toLower();
  const QString status = c.status.value_or(QString());
  const QString cod = codigo.value_or(QString());
  auto codigoEm = [&](std::initializer_list<const char*> lista) {
    for (const char* l : lista)
      if (cod == QLatin1String(l)) return true;
    return false;
  };
  auto statusEm = [&](std::initializer_list<const char*> lista) {
    for (const char* l : lista)
      if (status == QLatin1String(l)) return true;
    return false;
  };

  enum class Acoes { fechar, consultar, tentarNovamente };
  // Close is the default; only the timeout and connection branches change it.
  Acoes acoes = Acoes::fechar;
  TextosMensagemFiscal t;
  // The first match wins, so the order carries meaning. Refusals made before sending come first,
  // then the note waiting for transmission and the successes, and only then the searches for
  // words, so an AUTORIZADA is not turned into a failure by a word in its message.
  if (local) {
    // the notice's details start closed: what was found is said here, where its advice points
    const QStringList causas = causasLocais(textoMensagem);
    // The causes come from the original text, so they keep their capitals; the advice is chosen
    // from the lower-case copy. When no cause is left after dropping the heading, a general
    // sentence replaces the list.
    t = {c.tipoDocumento + QStringLiteral(" não emitida: há dados a corrigir"),
         causas.isEmpty()
             ? QStringLiteral("A conferência feita neste computador, antes de qualquer envio, encontrou um dado que "
                              "impede a emissão. Nada foi enviado à SEFAZ.")
             : QStringLiteral("A conferência feita neste computador, antes de qualquer envio, encontrou o que "
                              "impede a emissão:\n") +
                   causas.join(QLatin1Char('\n')) + QStringLiteral("\nNada foi enviado à SEFAZ."),
         c.daVenda ? QStringLiteral("A venda está registrada; a ") + c.tipoDocumento +
                         QStringLiteral(" fica pendente até a correção e pode ser reenviada pelo detalhe da venda em "
                                        "Vendas.")
                   : QStringLiteral("A ") + c.tipoDocumento +
                         QStringLiteral(" não foi emitida; os dados continuam nesta tela para a correção."),
         false, proximosPassosLocais(texto, c.tipoDocumento, c.daVenda)};
  } else if (status == QLatin1String(kStatusRecusaLocal)) {
    // this program refused before any exchange: the authority said nothing
    t = {QStringLiteral("Não foi possível ") + acaoDaOperacao(c.operacao),
         QStringLiteral("O Balcora recusou a operação antes de qualquer envio: nada foi enviado à SEFAZ."),
         textoMensagem.isEmpty() ? QStringLiteral("O documento fiscal não foi alterado.") : textoMensagem, false,
         QStringLiteral("Corrija o que a mensagem indica e tente novamente.")};
  } else if (status == QLatin1String("PENDENTE_TRANSMISSAO")) {
    // Tested by status alone, ahead of the codes and words, so a message about the lost connection
    // does not lead to the retry button for a note that is already signed and queued.
    t = {c.tipoDocumento + QStringLiteral(" pendente de transmissão"),
         QStringLiteral("Nenhum autorizador respondeu (a SEFAZ nem a contingência): a nota foi assinada e aguarda "
                        "envio."),
         QStringLiteral("Ela será transmitida automaticamente quando a conexão voltar, ou por \"Enviar Pendências "
                        "Agora\". Não emita outra nota para esta operação."),
         false, QStringLiteral("Acompanhe a nota em Documentos Fiscais, entre as pendentes de transmissão.")};
  } else if (codigoEm({"100", "150"}) || status == QLatin1String("AUTORIZADA")) {
    t = {c.tipoDocumento + QStringLiteral(" autorizada"),
         QStringLiteral("Documento autorizado com sucesso pela SEFAZ."),
         QStringLiteral("O documento fiscal está válido e homologado."), true,
         QStringLiteral("Você já pode imprimir ou enviar o comprovante ao cliente.")};
  } else if (codigoEm({"101", "135", "136"})) {
    t = {QStringLiteral("Cancelamento homologado"),
         QStringLiteral("O evento de cancelamento foi aceito e registrado pela SEFAZ."),
         QStringLiteral("A nota fiscal agora consta oficialmente como cancelada."), true,
         QStringLiteral("A operação de cancelamento foi concluída com sucesso.")};
  } else if (cod == QLatin1String("102")) {
    t = {QStringLiteral("Inutilização homologada"),
         QStringLiteral("A faixa de numeração foi inutilizada com sucesso perante a SEFAZ."),
         QStringLiteral("Os números da faixa não poderão mais ser utilizados para emissão."), true,
         QStringLiteral("O registro de inutilização foi homologado junto ao fisco.")};
  } else if (cod == QLatin1String("501") || texto.contains(QStringLiteral("superior ao previsto"))) {
    t = {QStringLiteral("Não foi possível cancelar ") + (c.tipoDocumento == QLatin1String("NFC-e")
                                                             ? QStringLiteral("esta venda")
                                                             : QStringLiteral("este documento")),
         QStringLiteral("O prazo permitido pela SEFAZ para cancelar esta nota já terminou."),
         QStringLiteral("A nota continua autorizada e não foi cancelada."), false,
         QStringLiteral("Dependendo da situação, pode ser necessário utilizar outro procedimento fiscal. Consulte seu "
                        "contador antes de prosseguir.")};
  } else if (statusEm({"TIMEOUT", "PROCESSAMENTO_INDETERMINADO"}) || codigoEm({"103", "105"}) ||
             fmrContemAlgum(texto, {"timeout", "tempo limite"})) {
    // The outcome is unknown here: the authority may have processed the note without its answer
    // arriving. Resending could duplicate it, so the advice is to consult first.
    t = {QStringLiteral("Não foi possível confirmar o resultado"),
         QStringLiteral("A SEFAZ não respondeu dentro do tempo esperado."),
         QStringLiteral("Antes de tentar novamente, o Balcora irá consultar a situação do documento para evitar "
                        "duplicidade."),
         false,
         QStringLiteral("Utilize o botão \"Consultar situação\" para verificar se a SEFAZ já processou o documento "
                        "antes de reenviar.")};
    acoes = Acoes::consultar;
  } else if (status == QLatin1String("ERRO_COMUNICACAO") ||
             fmrContemAlgum(texto, {"socket", "conexão", "conexao", "offline", "network", "failed host lookup"})) {
    // A "socket timeout" never gets here, as the branch above takes it by "timeout": a request
    // that may have arrived is consulted, while a lost connection may be retried.
    t = {QStringLiteral("Sem conexão com a SEFAZ"),
         QStringLiteral("Não foi possível comunicar com os servidores da SEFAZ no momento."),
         QStringLiteral("Nenhuma alteração foi realizada no fisco."), false,
         QStringLiteral("Verifique se o computador possui acesso à internet ou aguarde a normalização do serviço da "
                        "SEFAZ.")};
    acoes = Acoes::tentarNovamente;
  } else if (statusEm({"ERRO_ASSINATURA", "ERRO_CERTIFICADO"}) ||
             fmrContemAlgum(texto, {"certificado", "expirado", "senha do certificado", "pfx"})) {
    // These words are searched before the remaining codes are compared, so a message naming the
    // certificate gets this text even with a code listed further down.
    t = {QStringLiteral("Não foi possível usar o certificado digital"),
         QStringLiteral("Ocorreu uma falha ao acessar ou validar o certificado digital da empresa."),
         QStringLiteral("O documento fiscal não pôde ser assinado para envio."), false,
         QStringLiteral("Verifique a validade, a senha e a instalação do certificado nas Configurações Fiscais.")};
  } else if (codigoEm({"204", "539"})) {
    // In this branch and those after it acoes stays at fechar: these refusals need something
    // looked up or corrected first, so no retry button is offered.
    t = {QStringLiteral("Documento já transmitido anteriormente"),
         QStringLiteral("A SEFAZ já possui um registro homologado para este número de documento."),
         QStringLiteral("A nota não foi retransmitida para evitar duplicidade no fisco."), false,
         QStringLiteral("Consulte a situação do documento para sincronizar o protocolo ou ajuste a numeração fiscal "
                        "se necessário.")};
  } else if (codigoEm({"203", "205"})) {
    t = {QStringLiteral("Inscrição não habilitada na SEFAZ"),
         QStringLiteral("A empresa emitente ou o destinatário não possui autorização ativa para emissão de ") +
             c.tipoDocumento + QLatin1Char('.'),
         QStringLiteral("A nota não pôde ser autorizada pela SEFAZ."), false,
         QStringLiteral("Consulte seu contador para verificar a situação cadastral da empresa e a habilitação do CNPJ "
                        "perante a SEFAZ.")};
  } else if (codigoEm({"215", "225", "245"})) {
    t = {QStringLiteral("Informação fiscal precisa ser corrigida"),
         QStringLiteral("Algum dado da nota fiscal não atende ao padrão exigido pela SEFAZ."),
         QStringLiteral("A nota não foi autorizada nesta tentativa."), false,
         QStringLiteral("Verifique o cadastro tributário dos produtos (NCM, CFOP, alíquotas) e dados cadastrais antes "
                        "de reenviar.")};
  } else if (cod == QLatin1String("391") ||
             fmrContemAlgum(texto, {"não informados os dados do cartão", "nao informados os dados do cartao"})) {
    // The phrase is listed with and without accents, since contains does not fold them and the
    // message may arrive either way.
    t = {QStringLiteral("Dados de pagamento requerem ajuste"),
         QStringLiteral("A SEFAZ exige que pagamentos eletrônicos informem os detalhes de integração da maquininha."),
         QStringLiteral("A nota fiscal não pôde ser autorizada."), false,
         QStringLiteral("Verifique as formas de pagamento da venda e clique em reenviar para transmitir os dados "
                        "atualizados.")};
  } else if (codigoEm({"237", "504", "505"}) ||
             fmrContemAlgum(texto, {"cpf do destinatário inválido", "cnpj do destinatário inválido"})) {
    t = {QStringLiteral("Documento do cliente inválido"),
         QStringLiteral("O CPF ou CNPJ informado para o cliente contém dígitos incorretos perante a SEFAZ."),
         QStringLiteral("A nota fiscal não pôde ser autorizada com os dados do cliente."), false,
         QStringLiteral("Corrija o CPF/CNPJ no cadastro do cliente ou realize a venda como Consumidor Final não "
                        "identificado.")};
  } else {
    // Takes whatever nothing above recognised, an empty status and message included. Only the
    // title varies, by operation; the raw message and code are left to the technical details.
    t = {QStringLiteral("Não foi possível ") + acaoDaOperacao(c.operacao),
         QStringLiteral("A SEFAZ retornou uma resposta que impediu a conclusão desta operação."),
         QStringLiteral("O documento fiscal não foi alterado."), false,
         QStringLiteral("Verifique os detalhes técnicos abaixo e, se necessário, consulte seu contador para orientar o "
                        "procedimento adequado.")};
  }

  FiscalResolvedMessage m;
  m.title = t.titulo;
  m.explanation = t.explicacao;
  m.consequence = t.consequencia;
  m.nextStepsHeading = t.sucesso ? QStringLiteral("Próximos passos") : QStringLiteral("O que fazer agora?");
  m.nextSteps = t.proximosPassos;

  auto detalhe = [&m](const QString& rotulo, const QString& valor) { m.technicalDetails << qMakePair(rotulo, valor); };
  if (codigo && !codigo->isEmpty()) detalhe(QStringLiteral("Código"), *codigo);
  // For a local refusal the text is labelled as this computer's finding, since no authority saw
  // the note.
  if (!textoMensagem.isEmpty())
    detalhe(local ? QStringLiteral("O que a conferência encontrou") : QStringLiteral("Mensagem da SEFAZ"),
            textoMensagem);
  detalhe(QStringLiteral("Operação"), c.operacao);
  // The note's identifiers are skipped when missing or blank; operation, model, time and
  // environment are always listed.
  if (fmrPresente(c.numero)) detalhe(QStringLiteral("Número da nota"), *c.numero);
  if (fmrPresente(c.serie)) detalhe(QStringLiteral("Série"), *c.serie);
  detalhe(QStringLiteral("Modelo"), _descreverModelo(c.modelo, c.tipoDocumento));
  detalhe(QStringLiteral("Data e hora"), _formatarDataHora(c.dataHora.value_or(QDateTime::currentDateTime())));
  // A blank environment is shown as production, so a caller working in another one has to name it.
  detalhe(QStringLiteral("Ambiente"), c.ambiente.trimmed().isEmpty() ? QStringLiteral("Produção") : c.ambiente);
  if (fmrPresente(c.chaveAcesso)) detalhe(QStringLiteral("Chave de acesso"), *c.chaveAcesso);
  if (fmrPresente(c.protocolo)) detalhe(QStringLiteral("Protocolo"), *c.protocolo);

  const FiscalAction fechar{QStringLiteral("Fechar"), c.onFechar, false, {}};
  m.primaryAction = fechar;
  if (acoes == Acoes::consultar) {
    m.primaryAction = FiscalAction{QStringLiteral("Consultar situação"), c.onFechar, true, QStringLiteral("sync")};
  } else if (acoes == Acoes::tentarNovamente && c.onTentarNovamente) {
    // Without a retry callback the button would do nothing, so the popup then keeps Close alone.
    // With one, Close moves to the second button.
    m.primaryAction =
        FiscalAction{QStringLiteral("Tentar novamente"), c.onTentarNovamente, true, QStringLiteral("refresh")};
    m.secondaryAction = fechar;
  }
  return m;
}
