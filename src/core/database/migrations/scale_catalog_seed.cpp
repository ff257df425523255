// The built-in catalogue of market scales, as written into a new database.
#include "core/database/migrations/scale_catalog_seed.h"

#include "core/database/interfaces/database_executor.h"

namespace BalancaCatalogoOficial {

namespace {
// The three structs hold the catalogue as pointers to string literals, so the tables need no
// QString built before use. The rows are filled by position: two texts in the wrong order still
// compile and end up in the wrong columns.
struct Fab { const char16_t* id; const char16_t* nome; const char16_t* descricao; const char16_t* site; };
// fab holds the id of a kFabricantes row. Mind that tipo stands before descricao here, while the
// table lists descricao first.
struct Mod { const char16_t* id; const char16_t* fab; const char16_t* nome; const char16_t* variante; const char16_t* tipo; const char16_t* descricao; const char16_t* obs; const char16_t* instr; };
// modelo holds the id of a kModelos row. baud is in bits per second and timeout in milliseconds;
// both are int and adjacent, so swapping them compiles. padrao marks the profile that is the
// model's default.
struct Perf { const char16_t* id; const char16_t* modelo; const char16_t* nome; const char16_t* protocolo; int baud; int timeout; const char16_t* modo; bool padrao; const char16_t* obs; };
// The ids are the identity of the rows in the database. Changing one here makes escreverFaltantes
// insert a second row and leave the old one in place. Changing a text does not reach a database
// where the row is live, because live rows are skipped.
const Fab kFabricantes[] = {
    {u"fab-toledo", u"Toledo do Brasil", u"Líder nacional em pesagem comercial e industrial. Fabricante da consagrada linha Prix.", u"https://www.toledobrasil.com.br/suporte"},
    {u"fab-filizola", u"Filizola", u"Tradicional fabricante brasileira de balanças comerciais e checkout.", u"https://www.filizola.com.br/suporte"},
    {u"fab-urano", u"Urano", u"Fabricante nacional de balanças e soluções para automação comercial.", u"https://www.urano.com.br/suporte"},
    {u"fab-elgin", u"Elgin", u"Fornecedora de soluções de automação comercial e balanças para checkout.", u"https://www.elgin.com.br/suporte"},
    {u"fab-balmak", u"Balmak", u"Fabricante brasileira de balanças de balcão, checkout e precisão comercial.", u"https://www.balmak.com.br/suporte"},
    {u"fab-ramuza", u"Ramuza", u"Fabricante de balanças para checkout, açougues e padarias.", u"https://www.ramuza.com.br/suporte"},
    {u"fab-generico", u"Genérico / Protocolo Universal", u"Compatível com 95% das balanças do mercado (Toledo Prt1 / ASCII Universal).", u""},
};
// The second value must match an id in kFabricantes. Nothing checks this at build time; a wrong
// one first shows when the row is inserted with foreign keys enforced. The rows may stand in any
// order, since all manufacturers are written before the first model.
const Mod kModelos[] = {
    {u"mod-toledo-prix3", u"fab-toledo", u"Toledo Prix 3 / Prix 3 Fit / Prix 3 Plus", u"Prix 3 / Prix 3 Fit / 2090", u"CHECKOUT",
     u"Balança comercial de balcão e checkout com bateria recarregável e display duplo.",
     u"Compatível com conexão Serial RS-232C direta ou cabo conversor USB-Serial.",
     u"Configurar o parâmetro C01=01 (Protocolo Prt1) no menu da balança. Conectar cabo serial padrão DB9."},
    {u"mod-toledo-prix4", u"fab-toledo", u"Toledo Prix 4 Uno / Flex / Plus", u"Linha Prix 4", u"CHECKOUT",
     u"Balança computadora com impressor integrado e saída serial auxiliar para checkout.",
     u"Porta serial auxiliar configurada para envio de peso ao PDV.",
     u"No menu da balança, habilitar saída serial para computador com protocolo Prt1."},
    {u"mod-toledo-prix5", u"fab-toledo", u"Toledo Prix 5 / Prix 5 Plus", u"Linha Prix 5", u"CHECKOUT",
     u"Balança comercial de alta precisão com comunicação serial RS-232 para checkout.",
     u"Transmissão sob demanda Prt1 com envio de ENQ 0x05.",
     u"Configurar porta serial para protocolo Prt1 e velocidade 9600 bps."},
    {u"mod-toledo-prix6", u"fab-toledo", u"Toledo Prix 6 / Prix 6 Touch", u"Linha Prix 6 Touch", u"CHECKOUT",
     u"Balança comercial touchscreen com saída serial para PDV de checkout.",
     u"Compatível com protocolo Prt1 e comando padrão Toledo.",
     u"No menu de comunicação, selecionar protocolo Prt1 e saída serial RS-232."},
    {u"mod-toledo-2090", u"fab-toledo", u"Toledo 2090 Checkout (Bi-ótica / Embutida)", u"Embutida no Balcão de Caixa", u"CHECKOUT",
     u"Balança de embutir no caixa com scanner de código de barras bi-ótico integrado.",
     u"Padrão oficial de hipermercados e supermercados com leitor óptico embutido.",
     u"Conectar cabo serial do módulo de pesagem à porta COM do computador e selecionar Prt1 / P03."},
    {u"mod-toledo-2180", u"fab-toledo", u"Toledo 2180 Bancada / Recebimento", u"Bancada e Plataforma", u"RECEBIMENTO",
     u"Balança industrial e comercial para conferência e recebimento de mercadorias no estoque.",
     u"Compatível com indicadores 9091/9096 via protocolo Toledo Prt1.",
     u"Configurar módulo indicador 9091/9096 para envio contínuo ou Prt1 sob demanda."},
    {u"mod-toledo-9094", u"fab-toledo", u"Toledo 9094 Balcão Compacta", u"Linha 9094", u"CHECKOUT",
     u"Balança compacta comercial para pontos de venda, feiras e açougues.",
     u"Protocolo Toledo Prt1 a 9600 bps.",
     u"Selecionar protocolo Prt1 e velocidade 9600 bps no menu."},
    {u"mod-filizola-cs15", u"fab-filizola", u"Filizola CS-15 / CS-30 Checkout", u"Linha Comercial CS / BP", u"CHECKOUT",
     u"Balança comercial para checkout e frente de caixa.",
     u"Utiliza protocolo Filizola com enquadramento STX + 5 dígitos de peso + ETX.",
     u"Selecionar protocolo Filizola e velocidade correspondente no painel da balança."},
    {u"mod-filizola-bp15", u"fab-filizola", u"Filizola BP-15 Balcão", u"Linha Balcão BP", u"CHECKOUT",
     u"Balança computadora clássica de balcão comercial.",
     u"Protocolo padrão Filizola 9600 bps.",
     u"Habilitar saída serial com protocolo Filizola."},
    {u"mod-filizola-platina", u"fab-filizola", u"Filizola Platina", u"Linha Platina", u"CHECKOUT",
     u"Balança computadora com impressor e canal serial de pesagem.",
     u"Protocolo padrão Filizola 9600 bps.",
     u"Configurar porta serial para comunicação com PDV."},
    {u"mod-filizola-mf", u"fab-filizola", u"Filizola MF Checkout com Scanner", u"Embutida Checkout", u"CHECKOUT",
     u"Balança embutida para balcão de caixa com leitor de código de barras.",
     u"Protocolo Filizola a 9600 bps 8-N-1.",
     u"Conectar na porta serial do computador."},
    {u"mod-urano-pop", u"fab-urano", u"Urano Pop Light / Pop-S / Pop-Z", u"Linha Pop / USE", u"CHECKOUT",
     u"Balança comercial compacta para açougues, padarias e feiras.",
     u"Transmissão serial de peso formatado com delimitadores.",
     u"Configurar a balança no modo impressora/computador serial RS-232."},
    {u"mod-urano-topmax", u"fab-urano", u"Urano Topmax / Topmax II", u"Linha Topmax", u"CHECKOUT",
     u"Balança computadora para estabelecimentos comerciais com saída serial.",
     u"Protocolo Urano 9600 bps.",
     u"Configurar protocolo Urano na porta RS-232."},
    {u"mod-urano-use", u"fab-urano", u"Urano US 15/5 / US 30/2", u"Linha US", u"CHECKOUT",
     u"Balança comercial para pesagem rápida em checkouts.",
     u"Protocolo Urano 9600 bps.",
     u"Configurar velocidade para 9600 bps 8-N-1."},
    {u"mod-elgin-dp", u"fab-elgin", u"Elgin DP-15 / DP-30 Balcão", u"Linha DP", u"CHECKOUT",
     u"Balança comercial com display duplo para checkout e pesagem.",
     u"Compatível com protocolo Elgin e padrão Toledo Prt1.",
     u"Habilitar modo protocolo Elgin ou Prt1 no menu da balança."},
    {u"mod-elgin-dp3005", u"fab-elgin", u"Elgin DP-3005 Computadora", u"Linha DP-3005", u"CHECKOUT",
     u"Balança computadora de precisão para comércio varejista.",
     u"Protocolo Elgin 9600 bps.",
     u"Configurar porta serial para 9600 bps."},
    {u"mod-elgin-sa110", u"fab-elgin", u"Elgin SA-110 Checkout Embutida", u"Embutida Checkout com Scanner", u"CHECKOUT",
     u"Balança de checkout para instalação embutida com suporte a scanner.",
     u"Compatível com protocolo Elgin e Toledo Prt1.",
     u"Conectar na porta serial e selecionar protocolo Elgin/Prt1."},
    {u"mod-balmak-orion", u"fab-balmak", u"Balmak Orion Checkout / Balcão", u"Linha Orion", u"CHECKOUT",
     u"Balança de alta durabilidade para comércio varejista e checkout.",
     u"Compatível nativo com protocolo Toledo Prt1 a 9600 bps.",
     u"Selecionar protocolo Prt1 no menu da balança."},
    {u"mod-balmak-actura", u"fab-balmak", u"Balmak Actura Eco", u"Linha Actura", u"CHECKOUT",
     u"Balança comercial compacta com comunicação serial para automação.",
     u"Protocolo Prt1 compatível a 9600 bps.",
     u"Configurar serial para Prt1 9600 8-N-1."},
    {u"mod-ramuza-dcr", u"fab-ramuza", u"Ramuza DCR / Atena Checkout", u"Linha DCR", u"CHECKOUT",
     u"Balança de checkout e balcão com pesagem rápida e estável.",
     u"Compatível com protocolo Toledo Prt1 a 9600 bps.",
     u"Configurar protocolo Prt1 e velocidade 9600 bps."},
    {u"mod-generico-prt1", u"fab-generico", u"Genérico Toledo Prt 1 / P03 (Padrão Nacional)", u"Compatível com 90% das balanças do Brasil", u"CHECKOUT",
     u"Padrão nacional utilizado por Toledo, Balmak, Elgin, Ramuza, Gural e outras.",
     u"Envia comando ENQ 0x05 e recebe STX + 5 ou 6 dígitos + ETX.",
     u"Configurar a sua balança no protocolo Toledo Prt1 a 9600 bps 8-N-1."},
    {u"mod-generico-ascii", u"fab-generico", u"Genérico Universal ASCII / NCI", u"Balanças com saída em texto ASCII com ponto decimal", u"CHECKOUT",
     u"Compatível com qualquer equipamento serial que transmita o peso em texto puro.",
     u"Interpreta caracteres ASCII contendo ponto decimal (ex: 1.250).",
     u"Configurar na balança a saída serial para 9600 bps, 8 bits de dados, sem paridade."},
};
// Exactly one profile per model has padrao true: 22 defaults for 22 models, and six alternatives
// spread over the Prix 3 (two), the CS-15 (one), the DP-15 (one) and the generic Prt1 (two). A new
// model needs a default row here as well. The three 2400 bps profiles wait 2000 ms, the others
// 1500 ms.
const Perf kPerfis[] = {
    {u"perf-toledo-prix3-prt1", u"mod-toledo-prix3", u"Protocolo Prt1 (9600 bps - Recomendado)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Envia comando ENQ (0x05) e recebe resposta com 6 dígitos de peso."},
    {u"perf-toledo-prix3-continuo", u"mod-toledo-prix3", u"Modo Contínuo (4800 bps)", u"TOLEDO_CONTINUO", 4800, 1500, u"CONTINUO", false,
     u"Balança configurada para transmissão contínua sem comando de requisição."},
    {u"perf-toledo-prix3-2400", u"mod-toledo-prix3", u"Prt1 Legado (2400 bps)", u"TOLEDO_PRT1", 2400, 2000, u"SOB_DEMANDA", false,
     u"Velocidade 2400 bps para modelos clássicos Prix 3."},
    {u"perf-toledo-prix4-padrao", u"mod-toledo-prix4", u"Padrão Prix 9600 (Prt1)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Prt1 com comando de solicitação 0x05."},
    {u"perf-toledo-prix5-padrao", u"mod-toledo-prix5", u"Padrão Prix 9600 (Prt1)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Prt1 com comando de solicitação 0x05."},
    {u"perf-toledo-prix6-padrao", u"mod-toledo-prix6", u"Padrão Prix 9600 (Prt1)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Prt1 com comando de solicitação 0x05."},
    {u"perf-toledo-2090-padrao", u"mod-toledo-2090", u"Padrão Checkout Prt1 / P03 (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo padrão de checkout integrado Toledo."},
    {u"perf-toledo-2180-padrao", u"mod-toledo-2180", u"Padrão Toledo Prt1 (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Comunicação serial com indicador 9091/9096."},
    {u"perf-toledo-9094-padrao", u"mod-toledo-9094", u"Padrão Toledo Prt1 (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Padrão Toledo sob demanda."},
    {u"perf-filizola-cs15-9600", u"mod-filizola-cs15", u"Padrão Filizola (9600 bps)", u"FILIZOLA", 9600, 1500, u"SOB_DEMANDA", true,
     u"Envia ENQ 0x05 e recebe STX (0x02) + 5 dígitos + ETX (0x03)."},
    {u"perf-filizola-cs15-2400", u"mod-filizola-cs15", u"Legado Filizola (2400 bps)", u"FILIZOLA", 2400, 2000, u"SOB_DEMANDA", false,
     u"Velocidade 2400 bps para modelos clássicos Filizola."},
    {u"perf-filizola-bp15-padrao", u"mod-filizola-bp15", u"Padrão Filizola (9600 bps)", u"FILIZOLA", 9600, 1500, u"SOB_DEMANDA", true,
     u"Envia ENQ 0x05 e recebe STX + 5 dígitos + ETX."},
    {u"perf-filizola-platina-padrao", u"mod-filizola-platina", u"Padrão Filizola (9600 bps)", u"FILIZOLA", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Filizola padrão."},
    {u"perf-filizola-mf-padrao", u"mod-filizola-mf", u"Padrão Filizola MF (9600 bps)", u"FILIZOLA", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Filizola para checkout integrado."},
    {u"perf-urano-pop-padrao", u"mod-urano-pop", u"Padrão Urano (9600 bps)", u"URANO_POP", 9600, 1500, u"SOB_DEMANDA", true,
     u"Solicitação com ENQ e decodificação do pacote Urano com precisão de gramas."},
    {u"perf-urano-topmax-padrao", u"mod-urano-topmax", u"Padrão Urano (9600 bps)", u"URANO_POP", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Urano 9600 bps."},
    {u"perf-urano-use-padrao", u"mod-urano-use", u"Padrão Urano (9600 bps)", u"URANO_POP", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Urano 9600 bps."},
    {u"perf-elgin-dp-padrao", u"mod-elgin-dp", u"Padrão Elgin (9600 bps)", u"ELGIN", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Elgin via ENQ 0x05 com retorno de peso formatado."},
    {u"perf-elgin-dp-toledo", u"mod-elgin-dp", u"Modo Compatível Toledo Prt1 (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", false,
     u"Para balanças Elgin configuradas no modo de emulação Toledo Prt1."},
    {u"perf-elgin-dp3005-padrao", u"mod-elgin-dp3005", u"Padrão Elgin (9600 bps)", u"ELGIN", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Elgin 9600 bps."},
    {u"perf-elgin-sa110-padrao", u"mod-elgin-sa110", u"Padrão Elgin Checkout (9600 bps)", u"ELGIN", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Elgin para balança embutida no checkout."},
    {u"perf-balmak-orion-padrao", u"mod-balmak-orion", u"Padrão Prt1 / Toledo (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Balmak configurada em protocolo Prt1 a 9600 8-N-1."},
    {u"perf-balmak-actura-padrao", u"mod-balmak-actura", u"Padrão Prt1 / Toledo (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Prt1 a 9600 8-N-1."},
    {u"perf-ramuza-dcr-padrao", u"mod-ramuza-dcr", u"Padrão Prt1 / Toledo (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Protocolo Prt1 a 9600 8-N-1."},
    {u"perf-generico-prt1-padrao", u"mod-generico-prt1", u"Padrão Toledo Prt1 (9600 bps)", u"TOLEDO_PRT1", 9600, 1500, u"SOB_DEMANDA", true,
     u"Compatível com a grande maioria das balanças com protocolo Toledo Prt1 / P03."},
    {u"perf-generico-prt1-4800", u"mod-generico-prt1", u"Toledo Prt1 (4800 bps)", u"TOLEDO_PRT1", 4800, 1500, u"SOB_DEMANDA", false,
     u"Velocidade 4800 bps."},
    {u"perf-generico-prt1-2400", u"mod-generico-prt1", u"Toledo Prt1 (2400 bps)", u"TOLEDO_PRT1", 2400, 2000, u"SOB_DEMANDA", false,
     u"Velocidade 2400 bps para modelos clássicos e legados."},
    {u"perf-generico-ascii-padrao", u"mod-generico-ascii", u"ASCII Contínuo / NCI (9600 bps)", u"GENERICO_ASCII", 9600, 1500, u"CONTINUO", true,
     u"Interpreta caracteres ASCII contendo ponto decimal."},
};
// Copies up to the terminating zero of the literal, so the result does not depend on the table's
// memory. The u prefix makes the literals UTF-16 whatever the execution character set is, which
// keeps accents such as those in "balança" intact. The empty site of the generic manufacturer
// becomes an empty string.
QString t(const char16_t* s) { return QString::fromUtf16(s); }
}  // namespace

// Builds the rows in memory without touching a database, in the order of kFabricantes. The caller
// passes the time in, so that manufacturers, models and profiles built for one run can carry the
// same stamp.
QList<BalancaFabricanteModel> fabricantes(const QDateTime& em) {
  QList<BalancaFabricanteModel> out;
  for (const Fab& f : kFabricantes) {
    BalancaFabricanteModel x;
    x.id = t(f.id);
    x.nome = t(f.nome);
    x.descricao = t(f.descricao);
    x.siteSuporte = t(f.site);
    x.ativo = true;
    // Both stamps get the same value, so a built-in row starts with its update time equal to its
    // creation time.
    x.criadoEm = x.atualizadoEm = em;
    x.criadoPor = QStringLiteral("SISTEMA");
    out.append(x);
  }
  return out;
}

// Turns kModelos into model objects. The link to the manufacturer is copied as an id and not
// looked up, so this works without calling fabricantes first.
QList<BalancaModeloModel> modelos(const QDateTime& em) {
  QList<BalancaModeloModel> out;
  for (const Mod& m : kModelos) {
    BalancaModeloModel x;
    x.id = t(m.id);
    x.fabricanteId = t(m.fab);
    x.nomeModelo = t(m.nome);
    x.variante = t(m.variante);
    x.tipoEquipamento = t(m.tipo);
    x.descricao = t(m.descricao);
    x.observacoes = t(m.obs);
    x.instrucoesConfiguracao = t(m.instr);
    // Capture, compatibility status and the active flag are the same for all 22 models, which is
    // why Mod has no field for them. A model that needs another value calls for a new field in Mod
    // and its use in this loop.
    x.possuiCapturaDireta = true;
    x.statusCompatibilidade = StatusCompatibilidadeBalanca::testadoFisicamente;
    x.ativo = true;
    x.criadoEm = x.atualizadoEm = em;
    x.criadoPor = QStringLiteral("SISTEMA");
    out.append(x);
  }
  return out;
}

// Turns kPerfis into profile objects, joining what differs per profile (protocol, speed, timeout,
// mode, default flag) with the serial settings that all 28 share.
QList<BalancaPerfilModel> perfis(const QDateTime& em) {
  QList<BalancaPerfilModel> out;
  for (const Perf& p : kPerfis) {
    BalancaPerfilModel x;
    x.id = t(p.id);
    x.modeloId = t(p.modelo);
    x.nomePerfil = t(p.nome);
    // The connection type is text and fixed here: the catalogue describes serial links only, even
    // where a model's notes mention a USB-to-serial cable.
    x.tipoConexao = QStringLiteral("SERIAL_COM");
    x.protocoloId = t(p.protocolo);
    x.baudRate = p.baud;
    // Data bits, parity and stop bits together give 8-N-1, the framing that several of the setup
    // texts above tell the user to choose on the scale. With its start bit a byte takes 10 bits on
    // the line, so 9600 bps carries at most 960 bytes per second and 2400 bps at most 240.
    x.dataBits = 8;
    x.paridade = QStringLiteral("NONE");
    x.stopBits = 1;
    x.timeoutMs = p.timeout;
    // Two profiles use CONTINUO, the 4800 bps one of the Prix 3 and the generic ASCII one; the
    // other 26 use SOB_DEMANDA, where the scale answers a request.
    x.modoTransmissao = t(p.modo);
    x.unidadePeso = QStringLiteral("KG");
    x.observacoesTecnicas = t(p.obs);
    // Comes straight from the table. This loop does not check that a model has a single default,
    // so that rule rests on the data in kPerfis.
    x.perfilPadrao = p.padrao;
    x.ativo = true;
    x.criadoEm = x.atualizadoEm = em;
    x.criadoPor = QStringLiteral("SISTEMA");
    out.append(x);
  }
  return out;
}

namespace {
// Inserts the row, or sets every column of a deleted one back.
bool escreverSeFaltar(DatabaseExecutor& db, const QString& tabela, const QVariantMap& valores) {
  // The id is taken from the map itself, so valores must hold an "id" entry; the same value serves
  // for the lookup and for the update.
  const QString id = valores.value(QStringLiteral("id")).toString();
  // The table name is put into the text because SQL cannot bind an identifier to a placeholder.
  // The callers below pass fixed names; the id is bound as a parameter. Deleted rows are
  // deliberately not filtered out, since their excluido_em decides what happens next.
  const auto rows = db.rawQuery(QStringLiteral("SELECT excluido_em FROM %1 WHERE id = ?").arg(tabela), {id});
  // No row at all, live or deleted, has this id, so a plain insert cannot collide with the primary
  // key.
  if (rows.isEmpty()) {
    db.insert(tabela, valores);
    return true;
  }
  // A NULL excluido_em means the row is live. It is left as it is, even if its texts differ from
  // the built-in ones, so what a user edited survives; the false keeps it out of the count.
  if (rows.first().value(QStringLiteral("excluido_em")).isNull()) return false;
  // The whole map is written over the deleted row, which discards earlier edits to the columns it
  // holds. The row becomes live again through the map's excluido_em being null; if that entry were
  // left out, the row would stay deleted and be written again on the next call.
  db.update(tabela, valores, QStringLiteral("id = ?"), {id});
  return true;
}
}  // namespace

// Goes through the three lists and counts the writes. On empty tables the result is 7 + 22 + 28 =
// 57; a second call straight after returns 0, because all rows are then live. It opens no
// transaction, so whether earlier rows remain after a failure depends on the caller.
int escreverFaltantes(DatabaseExecutor& db) {
  // Taken once, in UTC, so the rows of one run share one stamp even if the clock moves on while
  // they are written.
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  int escritos = 0;
  // Parents go first: balanca_modelos refers to balanca_fabricantes, and
  // balanca_perfis_comunicacao to balanca_modelos. In another order an insert into empty tables
  // would fail where foreign keys are enforced.
  for (const auto& f : fabricantes(agora))
    escritos += escreverSeFaltar(db, QStringLiteral("balanca_fabricantes"), f.toMap()) ? 1 : 0;
  // Models are judged by their own ids, not by their manufacturer's state. If a manufacturer was
  // merely marked as deleted while its models stayed live, the call writes that one row back and
  // skips the models.
  for (const auto& m : modelos(agora))
    escritos += escreverSeFaltar(db, QStringLiteral("balanca_modelos"), m.toMap()) ? 1 : 0;
  // If Toledo was physically removed and the cascade took its children along, the run writes 1
  // manufacturer, 7 models and 9 profiles, and returns 17.
  for (const auto& p : perfis(agora))
    escritos += escreverSeFaltar(db, QStringLiteral("balanca_perfis_comunicacao"), p.toMap()) ? 1 : 0;
  return escritos;
}

}  // namespace BalancaCatalogoOficial
