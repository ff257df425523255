/*
 * Maps a terminal's settings (printing, card payment, cash drawer, scale, fiscal series,
 * certificate) between a database row and a ComputadorModel. fromMap reads column by column
 * through the helpers below, which decide what a missing, NULL or unreadable value becomes, and
 * then settles the values that depend on each other: the drawer's type with its open flag, and the
 * two card machine columns. toMap applies the drawer rule again and fills one card machine column
 * from the other, because copyWith changes fields one by one without reconciling them. The
 * remaining methods derive labels and yes/no answers from the stored texts.
 */
#include "models/computador_model.h"

#include "core/app_exception.h"
#include "core/utils/uuid_util.h"

namespace {

// True for a column that is not in the row and for one that holds NULL. An empty text is neither,
// so it counts as present and does not trigger the defaults in fromMap.
bool vazioOuNulo(const QVariantMap& map, const char* col) {
  const auto it = map.constFind(QLatin1String(col));
  return it == map.constEnd() || it->isNull() || !it->isValid();
}

// Keeps NULL apart from an empty text: the first gives nullopt, the second an empty string. A
// `nome` stored as empty therefore stays empty instead of becoming "Computador".
std::optional<QString> textoComputador(const QVariantMap& map, const char* col) {
  if (vazioOuNulo(map, col)) return std::nullopt;
  return map.value(QLatin1String(col)).toString();
}

// A bool stands for itself; otherwise the value must be a number equal to 1. The number 2 is
// false, and so is the text "1": it converts to 1, but the type test refuses strings.
bool ehVerdadeiro(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  return ok && n == 1 && v.typeId() != QMetaType::QString;
}

// `seAusente` is what a missing or NULL column means.
bool verdadeiro(const QVariantMap& map, const char* col, bool seAusente) {
  // `seAusente` answers only here. A value that is present but not recognised as true gives false,
  // even for a column whose default is true.
  if (vazioOuNulo(map, col)) return seAusente;
  return ehVerdadeiro(map.value(QLatin1String(col)));
}

// Goes through double so that numeric texts and reals are accepted as well as integers; the
// fraction is cut off, so 2.9 gives 2. A present value that is no number, an empty text included,
// throws with the column's name instead of taking `padrao`.
int inteiro(const QVariantMap& map, const char* col, int padrao) {
  if (vazioOuNulo(map, col)) return padrao;
  const QVariant v = map.value(QLatin1String(col));
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) {
    throw AppException(
        QStringLiteral("Valor inválido na coluna %1 do terminal: %2").arg(QLatin1String(col), v.toString()));
  }
  return static_cast<int>(d);
}

// Unlike `inteiro`, does not throw on an unreadable value: it is treated as absent, and the caller
// decides what that means.
std::optional<QDateTime> dataHora(const QVariantMap& map, const char* col) {
  if (vazioOuNulo(map, col)) return std::nullopt;
  const QDateTime d = QDateTime::fromString(map.value(QLatin1String(col)).toString(), Qt::ISODateWithMs);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// An absent text becomes an invalid QVariant, which Qt SQL binds as NULL and vazioOuNulo
// recognises when the row is read again.
QVariant nuloComputador(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); }
// A local time is written without a UTC offset, and dataHora reads such a text back as local time.
// Milliseconds are kept.
QVariant isoComputador(const QDateTime& d) { return d.toString(Qt::ISODateWithMs); }
QVariant isoComputador(const std::optional<QDateTime>& d) { return d ? isoComputador(*d) : QVariant(); }

}  // namespace

// Makes a new terminal, with its own id and the current time as its creation time. Version 7 UUIDs
// begin with a timestamp, so ids sort roughly by creation. Rows already stored come in through
// fromMap instead.
ComputadorModel::ComputadorModel(QString empresa, QString filial, QString nomeComputador)
    : id(UuidUtil::v7()),
      empresaId(std::move(empresa)),
      filialId(std::move(filial)),
      nome(std::move(nomeComputador)),
      criadoEm(QDateTime::currentDateTime()) {}

// The same text form isoComputador writes, so a time produced here can be read by dataHora like
// the model's own columns.
QString ComputadorModel::agoraLocal() { return QDateTime::currentDateTime().toString(Qt::ISODateWithMs); }

// Of the helpers used here only `inteiro` throws, so a bad numeric column rejects the whole row,
// while a bad date or flag falls back quietly.
ComputadorModel ComputadorModel::fromMap(const QVariantMap& map) {
  ComputadorModel m;
  m.id = textoComputador(map, "id").value_or(QString());
  m.empresaId = textoComputador(map, "empresa_id").value_or(QString());
  m.filialId = textoComputador(map, "filial_id").value_or(QString());
  m.nome = textoComputador(map, "nome").value_or(QStringLiteral("Computador"));
  m.descricao = textoComputador(map, "descricao");
  m.tipo = textoComputador(map, "tipo").value_or(QStringLiteral("PDV"));
  m.deviceId = textoComputador(map, "device_id");
  // A row that does not say whether it is active is read as inactive, whereas the printing flags
  // below default to on.
  m.ativo = verdadeiro(map, "ativo", false);
  m.impressoraComprovante = textoComputador(map, "impressora_comprovante");
  m.tamanhoPapel = textoComputador(map, "tamanho_papel").value_or(QStringLiteral("80mm (Bobina Padrão)"));
  m.imprimirAutomatico = verdadeiro(map, "imprimir_automatico", true);
  m.cortarPapel = verdadeiro(map, "cortar_papel", true);
  m.viasImpressao = inteiro(map, "vias_impressao", 1);
  m.avancoPapel = inteiro(map, "avanco_papel", 3);
  m.impressoraA4 = textoComputador(map, "impressora_a4");
  m.impressoraEtiquetas = textoComputador(map, "impressora_etiquetas");
  m.pagamentoIntegracaoId = textoComputador(map, "pagamento_integracao_id");
  m.tefIntegracaoId = textoComputador(map, "tef_integracao_id");
  m.tefPontoCaptura = textoComputador(map, "tef_ponto_captura").value_or(QStringLiteral("0001"));
  m.tefCaminhoRequisicao = textoComputador(map, "tef_caminho_requisicao").value_or(QStringLiteral("C:\\PAYGO\\REQ"));
  m.tefCaminhoResposta = textoComputador(map, "tef_caminho_resposta").value_or(QStringLiteral("C:\\PAYGO\\RESP"));
  m.tefProvedor = textoComputador(map, "tef_provedor");
  m.tefTerminalId = textoComputador(map, "tef_terminal_id");
  m.gavetaPorta = textoComputador(map, "gaveta_porta");
  m.balancaHabilitada = verdadeiro(map, "balanca_habilitada", false);
  m.balancaPorta = textoComputador(map, "balanca_porta");
  m.balancaFabricanteId = textoComputador(map, "balanca_fabricante_id");
  m.balancaModeloId = textoComputador(map, "balanca_modelo_id");
  m.balancaPerfilId = textoComputador(map, "balanca_perfil_id");
  // The serial defaults together mean 9600 baud, 8 data bits, no parity and 1 stop bit. Each
  // column falls back alone, so a row may set only the speed and keep the usual framing.
  m.balancaBaudRate = inteiro(map, "balanca_baud_rate", 9600);
  m.balancaModelo = textoComputador(map, "balanca_modelo");
  m.balancaTipoConexao = textoComputador(map, "balanca_tipo_conexao").value_or(QStringLiteral("SERIAL_COM"));
  m.balancaDataBits = inteiro(map, "balanca_data_bits", 8);
  m.balancaParidade = textoComputador(map, "balanca_paridade").value_or(QStringLiteral("NONE"));
  m.balancaStopBits = inteiro(map, "balanca_stop_bits", 1);
  m.balancaProtocolo = textoComputador(map, "balanca_protocolo").value_or(QStringLiteral("TOLEDO_PRT1"));
  m.balancaTimeoutMs = inteiro(map, "balanca_timeout_ms", 1500);
  m.leitorHabilitado = verdadeiro(map, "leitor_habilitado", true);
  m.serieNfce = textoComputador(map, "serie_nfce");
  m.serieNfe = textoComputador(map, "serie_nfe");
  // The two document kinds differ when the row is silent: NFC-e is on, NF-e is off.
  m.emitirNfce = verdadeiro(map, "emitir_nfce", true);
  m.emitirNfe = verdadeiro(map, "emitir_nfe", false);
  m.pastaBackup = textoComputador(map, "pasta_backup");
  // The default makes isCertificadoLocal false, so the certificado_local columns matter to these
  // methods only after a row chooses LOCAL.
  m.origemCertificado = textoComputador(map, "origem_certificado").value_or(QStringLiteral("EMPRESA"));
  m.certificadoLocalTipo = textoComputador(map, "certificado_local_tipo");
  m.certificadoLocalCaminho = textoComputador(map, "certificado_local_caminho");
  // Carried as stored, as is the nonce below; neither fromMap nor toMap transforms them.
  m.certificadoLocalSenha = textoComputador(map, "certificado_local_senha");
  m.certificadoLocalNonce = textoComputador(map, "certificado_local_nonce");
  m.certificadoLocalTitular = textoComputador(map, "certificado_local_titular");
  m.certificadoLocalCnpj = textoComputador(map, "certificado_local_cnpj");
  m.certificadoLocalValidade = dataHora(map, "certificado_local_validade");
  m.sistemaOperacional = textoComputador(map, "sistema_operacional");
  m.versaoApp = textoComputador(map, "versao_app");
  m.ipLocal = textoComputador(map, "ip_local");
  m.hostname = textoComputador(map, "hostname");
  m.ultimaComunicacao = dataHora(map, "ultima_comunicacao");
  m.syncStatus = textoComputador(map, "sync_status").value_or(QStringLiteral("SINCRONIZADO"));
  // A missing or unreadable creation time becomes the moment of reading, and toMap will then write
  // that moment.
  m.criadoEm = dataHora(map, "criado_em").value_or(QDateTime::currentDateTime());
  m.atualizadoEm = dataHora(map, "atualizado_em");
  m.deletadoEm = dataHora(map, "deletado_em");
  // Catches both a missing and an empty id. The new id exists only in this object until it is
  // saved: reading the same row twice gives two different ids.
  if (m.id.isEmpty()) m.id = UuidUtil::v7();

  // the drawer: an older row only knows whether to open it
  if (const auto tipoGaveta = textoComputador(map, "gaveta_tipo_acionamento")) {
    // A stored type is taken as it stands, and abrir_gaveta has no say in it.
    m.gavetaTipoAcionamento = *tipoGaveta;
  } else {
    const QVariant abrir = map.value(QStringLiteral("abrir_gaveta"));
    bool ok = false;
    // toLongLong also returns 0 when it fails, so `ok` is tested after the call to tell a real
    // zero from an unreadable value. A stored 0 gives NENHUMA; a stored 1, a missing column or a
    // text such as "abc" gives IMPRESSORA.
    const bool zero = !abrir.isNull() && abrir.typeId() != QMetaType::Bool && abrir.toLongLong(&ok) == 0 && ok;
    m.gavetaTipoAcionamento = zero ? QStringLiteral("NENHUMA") : QStringLiteral("IMPRESSORA");
  }
  // Needs the type settled above. NENHUMA overrides the flag: a row with NENHUMA and abrir_gaveta
  // 1 is read as not opening the drawer.
  if (m.gavetaTipoAcionamento == QLatin1String("NENHUMA")) {
    m.abrirGaveta = false;
  } else {
    // A row with neither drawer column ends up as IMPRESSORA with the drawer opening.
    m.abrirGaveta = verdadeiro(map, "abrir_gaveta", true);
  }

  // the card machine lives in two columns that mirror each other
  const auto maquininha = textoComputador(map, "maquininha_id");
  // Read into locals first, so that each field can fall back to the other column's stored value.
  const auto equipamento = textoComputador(map, "tef_equipamento");
  // One filled column supplies both fields. When both are filled, each field keeps its own value,
  // even if they differ.
  m.maquininhaId = maquininha ? maquininha : equipamento;
  m.tefEquipamento = equipamento ? equipamento : maquininha;
  return m;
}

// Every column is inserted whatever its value, so an absent optional is written as NULL rather
// than left out of the map. Flags go out as 1 or 0, the numbers ehVerdadeiro tells apart.
QVariantMap ComputadorModel::toMap() const {
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("empresa_id"), empresaId);
  m.insert(QStringLiteral("filial_id"), filialId);
  m.insert(QStringLiteral("nome"), nome);
  m.insert(QStringLiteral("descricao"), nuloComputador(descricao));
  m.insert(QStringLiteral("tipo"), tipo);
  m.insert(QStringLiteral("device_id"), nuloComputador(deviceId));
  m.insert(QStringLiteral("ativo"), ativo ? 1 : 0);
  m.insert(QStringLiteral("impressora_comprovante"), nuloComputador(impressoraComprovante));
  m.insert(QStringLiteral("tamanho_papel"), tamanhoPapel);
  m.insert(QStringLiteral("imprimir_automatico"), imprimirAutomatico ? 1 : 0);
  m.insert(QStringLiteral("cortar_papel"), cortarPapel ? 1 : 0);
  m.insert(QStringLiteral("vias_impressao"), viasImpressao);
  m.insert(QStringLiteral("avanco_papel"), avancoPapel);
  m.insert(QStringLiteral("impressora_a4"), nuloComputador(impressoraA4));
  m.insert(QStringLiteral("impressora_etiquetas"), nuloComputador(impressoraEtiquetas));
  m.insert(QStringLiteral("pagamento_integracao_id"), nuloComputador(pagamentoIntegracaoId));
  m.insert(QStringLiteral("maquininha_id"), nuloComputador(maquininhaId));
  m.insert(QStringLiteral("tef_integracao_id"), nuloComputador(tefIntegracaoId));
  m.insert(QStringLiteral("tef_ponto_captura"), tefPontoCaptura);
  m.insert(QStringLiteral("tef_caminho_requisicao"), tefCaminhoRequisicao);
  m.insert(QStringLiteral("tef_caminho_resposta"), tefCaminhoResposta);
  m.insert(QStringLiteral("tef_provedor"), nuloComputador(tefProvedor));
  m.insert(QStringLiteral("tef_terminal_id"), nuloComputador(tefTerminalId));
  // Covers a model built or changed in memory with only maquininhaId set: both columns then
  // receive that id. The opposite case is completed by fromMap at the next reading.
  m.insert(QStringLiteral("tef_equipamento"), nuloComputador(tefEquipamento ? tefEquipamento : maquininhaId));
  m.insert(QStringLiteral("gaveta_tipo_acionamento"), gavetaTipoAcionamento);
  // The conditional applies to the whole && expression. With abrirGaveta true and the type NENHUMA
  // it writes 0, so the stored pair agrees even after copyWith changed only the type.
  m.insert(QStringLiteral("abrir_gaveta"), abrirGaveta && gavetaTipoAcionamento != QLatin1String("NENHUMA") ? 1 : 0);
  m.insert(QStringLiteral("gaveta_porta"), nuloComputador(gavetaPorta));
  m.insert(QStringLiteral("balanca_habilitada"), balancaHabilitada ? 1 : 0);
  m.insert(QStringLiteral("balanca_porta"), nuloComputador(balancaPorta));
  m.insert(QStringLiteral("balanca_fabricante_id"), nuloComputador(balancaFabricanteId));
  m.insert(QStringLiteral("balanca_modelo_id"), nuloComputador(balancaModeloId));
  m.insert(QStringLiteral("balanca_perfil_id"), nuloComputador(balancaPerfilId));
  m.insert(QStringLiteral("balanca_baud_rate"), balancaBaudRate);
  m.insert(QStringLiteral("balanca_modelo"), nuloComputador(balancaModelo));
  m.insert(QStringLiteral("balanca_tipo_conexao"), balancaTipoConexao);
  m.insert(QStringLiteral("balanca_data_bits"), balancaDataBits);
  m.insert(QStringLiteral("balanca_paridade"), balancaParidade);
  m.insert(QStringLiteral("balanca_stop_bits"), balancaStopBits);
  m.insert(QStringLiteral("balanca_protocolo"), balancaProtocolo);
  m.insert(QStringLiteral("balanca_timeout_ms"), balancaTimeoutMs);
  m.insert(QStringLiteral("leitor_habilitado"), leitorHabilitado ? 1 : 0);
  m.insert(QStringLiteral("serie_nfce"), nuloComputador(serieNfce));
  m.insert(QStringLiteral("serie_nfe"), nuloComputador(serieNfe));
  m.insert(QStringLiteral("emitir_nfce"), emitirNfce ? 1 : 0);
  m.insert(QStringLiteral("emitir_nfe"), emitirNfe ? 1 : 0);
  m.insert(QStringLiteral("pasta_backup"), nuloComputador(pastaBackup));
  m.insert(QStringLiteral("origem_certificado"), origemCertificado);
  m.insert(QStringLiteral("certificado_local_tipo"), nuloComputador(certificadoLocalTipo));
  m.insert(QStringLiteral("certificado_local_caminho"), nuloComputador(certificadoLocalCaminho));
  m.insert(QStringLiteral("certificado_local_senha"), nuloComputador(certificadoLocalSenha));
  m.insert(QStringLiteral("certificado_local_nonce"), nuloComputador(certificadoLocalNonce));
  m.insert(QStringLiteral("certificado_local_titular"), nuloComputador(certificadoLocalTitular));
  m.insert(QStringLiteral("certificado_local_cnpj"), nuloComputador(certificadoLocalCnpj));
  // An absent date selects the optional overload and is written as NULL; `criadoEm` below is not
  // optional and is formatted directly.
  m.insert(QStringLiteral("certificado_local_validade"), isoComputador(certificadoLocalValidade));
  m.insert(QStringLiteral("sistema_operacional"), nuloComputador(sistemaOperacional));
  m.insert(QStringLiteral("versao_app"), nuloComputador(versaoApp));
  m.insert(QStringLiteral("ip_local"), nuloComputador(ipLocal));
  m.insert(QStringLiteral("hostname"), nuloComputador(hostname));
  m.insert(QStringLiteral("ultima_comunicacao"), isoComputador(ultimaComunicacao));
  m.insert(QStringLiteral("sync_status"), syncStatus);
  m.insert(QStringLiteral("criado_em"), isoComputador(criadoEm));
  m.insert(QStringLiteral("atualizado_em"), isoComputador(atualizadoEm));
  m.insert(QStringLiteral("deletado_em"), isoComputador(deletadoEm));
  return m;
}

// Starts from a full copy and replaces only what `a` carries. The id, company, creation and
// deletion times, sync status, last contact, operating system, app version and local IP have no
// override here and pass through unchanged.
ComputadorModel ComputadorModel::copyWith(const Alteracoes& a) const {
  ComputadorModel r = *this;
  if (a.filialId) r.filialId = *a.filialId;
  if (a.nome) r.nome = *a.nome;
  if (a.descricao) r.descricao = *a.descricao;
  if (a.tipo) r.tipo = *a.tipo;
  if (a.deviceId) r.deviceId = *a.deviceId;
  // Tests whether a value was given, not the value itself, so a given false does switch the flag
  // off. The same holds for a given 0 or empty text in the other fields.
  if (a.ativo) r.ativo = *a.ativo;
  if (a.impressoraComprovante) r.impressoraComprovante = *a.impressoraComprovante;
  if (a.tamanhoPapel) r.tamanhoPapel = *a.tamanhoPapel;
  if (a.imprimirAutomatico) r.imprimirAutomatico = *a.imprimirAutomatico;
  if (a.cortarPapel) r.cortarPapel = *a.cortarPapel;
  if (a.viasImpressao) r.viasImpressao = *a.viasImpressao;
  if (a.avancoPapel) r.avancoPapel = *a.avancoPapel;
  if (a.impressoraA4) r.impressoraA4 = *a.impressoraA4;
  if (a.impressoraEtiquetas) r.impressoraEtiquetas = *a.impressoraEtiquetas;
  if (a.pagamentoIntegracaoId) r.pagamentoIntegracaoId = *a.pagamentoIntegracaoId;
  // tefEquipamento is not touched by this. When it already holds a value, the two stay alike only
  // if the caller sets both.
  if (a.maquininhaId) r.maquininhaId = *a.maquininhaId;
  if (a.tefIntegracaoId) r.tefIntegracaoId = *a.tefIntegracaoId;
  if (a.tefPontoCaptura) r.tefPontoCaptura = *a.tefPontoCaptura;
  if (a.tefCaminhoRequisicao) r.tefCaminhoRequisicao = *a.tefCaminhoRequisicao;
  if (a.tefCaminhoResposta) r.tefCaminhoResposta = *a.tefCaminhoResposta;
  if (a.tefProvedor) r.tefProvedor = *a.tefProvedor;
  if (a.tefTerminalId) r.tefTerminalId = *a.tefTerminalId;
  if (a.tefEquipamento) r.tefEquipamento = *a.tefEquipamento;
  // Setting NENHUMA here leaves abrirGaveta as it was in memory; toMap is where the flag is
  // brought to 0.
  if (a.gavetaTipoAcionamento) r.gavetaTipoAcionamento = *a.gavetaTipoAcionamento;
  if (a.abrirGaveta) r.abrirGaveta = *a.abrirGaveta;
  if (a.gavetaPorta) r.gavetaPorta = *a.gavetaPorta;
  if (a.balancaHabilitada) r.balancaHabilitada = *a.balancaHabilitada;
  if (a.balancaPorta) r.balancaPorta = *a.balancaPorta;
  if (a.balancaFabricanteId) r.balancaFabricanteId = *a.balancaFabricanteId;
  if (a.balancaModeloId) r.balancaModeloId = *a.balancaModeloId;
  if (a.balancaPerfilId) r.balancaPerfilId = *a.balancaPerfilId;
  if (a.balancaBaudRate) r.balancaBaudRate = *a.balancaBaudRate;
  if (a.balancaModelo) r.balancaModelo = *a.balancaModelo;
  if (a.balancaTipoConexao) r.balancaTipoConexao = *a.balancaTipoConexao;
  if (a.balancaDataBits) r.balancaDataBits = *a.balancaDataBits;
  if (a.balancaParidade) r.balancaParidade = *a.balancaParidade;
  if (a.balancaStopBits) r.balancaStopBits = *a.balancaStopBits;
  if (a.balancaProtocolo) r.balancaProtocolo = *a.balancaProtocolo;
  if (a.balancaTimeoutMs) r.balancaTimeoutMs = *a.balancaTimeoutMs;
  if (a.leitorHabilitado) r.leitorHabilitado = *a.leitorHabilitado;
  if (a.serieNfce) r.serieNfce = *a.serieNfce;
  if (a.serieNfe) r.serieNfe = *a.serieNfe;
  if (a.emitirNfce) r.emitirNfce = *a.emitirNfce;
  if (a.emitirNfe) r.emitirNfe = *a.emitirNfe;
  if (a.pastaBackup) r.pastaBackup = *a.pastaBackup;
  if (a.origemCertificado) r.origemCertificado = *a.origemCertificado;
  if (a.certificadoLocalTipo) r.certificadoLocalTipo = *a.certificadoLocalTipo;
  if (a.certificadoLocalCaminho) r.certificadoLocalCaminho = *a.certificadoLocalCaminho;
  if (a.certificadoLocalSenha) r.certificadoLocalSenha = *a.certificadoLocalSenha;
  if (a.certificadoLocalNonce) r.certificadoLocalNonce = *a.certificadoLocalNonce;
  if (a.certificadoLocalTitular) r.certificadoLocalTitular = *a.certificadoLocalTitular;
  if (a.certificadoLocalCnpj) r.certificadoLocalCnpj = *a.certificadoLocalCnpj;
  if (a.certificadoLocalValidade) r.certificadoLocalValidade = *a.certificadoLocalValidade;
  if (a.hostname) r.hostname = *a.hostname;
  // The update time moves even when `a` changes nothing else; a caller that needs a particular
  // time must pass it.
  r.atualizadoEm = a.atualizadoEm ? *a.atualizadoEm : QDateTime::currentDateTime();
  return r;
}

// Takes the first text that is not empty: the description, then the type, then "Terminal". The
// result is therefore never empty.
QString ComputadorModel::descricaoFuncao() const {
  if (descricao && !descricao->isEmpty()) return *descricao;
  if (!tipo.isEmpty()) return tipo;
  return QStringLiteral("Terminal");
}

// The comparison ignores case, so "escritorio" gives "Escritório". An unknown type comes back
// exactly as stored, not upper-cased: "Caixa" stays "Caixa".
QString ComputadorModel::tipoFormatado() const {
  const QString t = tipo.toUpper();
  if (t == QLatin1String("PDV")) return QStringLiteral("PDV");
  if (t == QLatin1String("ESCRITORIO")) return QStringLiteral("Escritório");
  if (t == QLatin1String("RETAGUARDA")) return QStringLiteral("Retaguarda");
  return tipo;
}

// Ignores case, so "local" counts too; any other origin, the default EMPRESA included, gives
// false.
bool ComputadorModel::isCertificadoLocal() const { return origemCertificado.toUpper() == QLatin1String("LOCAL"); }

// Asks only that the origin is local and a path is filled in. It does not look for the file or
// check the expiry date, and the path is tested for presence before it is dereferenced.
bool ComputadorModel::hasCertificadoLocalConfigurado() const {
  return isCertificadoLocal() && certificadoLocalCaminho && !certificadoLocalCaminho->isEmpty();
}

// A missing id, an empty one and the fixed id "DEVICE-DEFAULT-001" all count as having no device.
// The comparison is exact, including case.
bool ComputadorModel::semDispositivo() const {
  return !deviceId || deviceId->isEmpty() || *deviceId == QLatin1String("DEVICE-DEFAULT-001");
}
