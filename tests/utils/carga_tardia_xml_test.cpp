// The variables of the XML libraries opened on first use: the code reads copies and forwarders of
// our own, which must agree with the libraries they stand in for.
#ifdef BALCORA_CARGA_TARDIA_EXEMPLO

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

extern "C" {
using LiberarXml = void (*)(void*);
// Returns an untyped address for a symbol name, used below for functions as well as data; the
// caller must cast it to the right type.
void* balcora_ct_xml2_dado(const char* simbolo);
void* balcora_ct_xmlsec_dado(const char* simbolo);
// A variable holding a function pointer, so xmlFree(p) is a call through whatever it holds.
extern LiberarXml xmlFree;
extern const unsigned char xmlSecDSigNs[];
extern const unsigned char xmlSecNodeSignature[];
extern const unsigned char xmlSecNodeSignedInfo[];
extern const unsigned char xmlSecNodeSignatureValue[];
extern const unsigned char xmlSecNodeDigestValue[];
extern const unsigned char xmlSecNodeX509Certificate[];
}

namespace {

TEST(CargaTardiaXml, CopiasDasConstantesDoXmlsecIguaisAsDaBiblioteca) {
  const struct {
    const char* nome;
    const unsigned char* nossa;
  } casos[] = {{"xmlSecDSigNs", xmlSecDSigNs},
               {"xmlSecNodeSignature", xmlSecNodeSignature},
               {"xmlSecNodeSignedInfo", xmlSecNodeSignedInfo},
               {"xmlSecNodeSignatureValue", xmlSecNodeSignatureValue},
               {"xmlSecNodeDigestValue", xmlSecNodeDigestValue},
               {"xmlSecNodeX509Certificate", xmlSecNodeX509Certificate}};
  for (const auto& c : casos) {
    const auto* real = static_cast<const char*>(balcora_ct_xmlsec_dado(c.nome));
    // Fatal, because the string comparison below would read through a null pointer.
    ASSERT_NE(real, nullptr) << c.nome;
    EXPECT_STREQ(reinterpret_cast<const char*>(c.nossa), real) << c.nome;
    // Different addresses prove that two separate strings were compared, and not the library's
    // constant with itself.
    EXPECT_NE(static_cast<const void*>(c.nossa), static_cast<const void*>(real)) << c.nome;
  }
}

// Kept in globals because the library takes a plain function pointer, which can't carry captured
// state.
int g_liberados = 0;
void* g_ultimo = nullptr;
void liberarContando(void* p) {
  ++g_liberados;
  g_ultimo = p;
  // Still releases the block, so it can stand in for the library's free function while installed.
  std::free(p);
}

TEST(CargaTardiaXml, XmlFreeSegueOLiberadorAtualDaBiblioteca) {
  using Malloc = void* (*)(size_t);
  using Realloc = void* (*)(void*, size_t);
  using Strdup = char* (*)(const char*);
  using MemGet = int (*)(LiberarXml*, Malloc*, Realloc*, Strdup*);
  using MemSetup = int (*)(LiberarXml, Malloc, Realloc, Strdup);
  auto memGet = reinterpret_cast<MemGet>(balcora_ct_xml2_dado("xmlMemGet"));
  auto memSetup = reinterpret_cast<MemSetup>(balcora_ct_xml2_dado("xmlMemSetup"));
  ASSERT_TRUE(memGet && memSetup);
  LiberarXml liberar = nullptr;
  Malloc alocar = nullptr;
  Realloc realocar = nullptr;
  Strdup duplicar = nullptr;
  // The current four functions are fetched so that only the free function is swapped, and so that
  // it can be put back.
  ASSERT_EQ(memGet(&liberar, &alocar, &realocar, &duplicar), 0);

  // the library's free function changed after ours was first used: ours follows it
  void* antes = std::malloc(8);
  // Goes through the original free function and isn't counted, which is why the total expected at
  // the end is 1.
  xmlFree(antes);
  ASSERT_EQ(memSetup(&liberarContando, alocar, realocar, duplicar), 0);
  // Allocated with std::malloc to match the std::free in liberarContando.
  void* bloco = std::malloc(16);
  xmlFree(bloco);
  // Restored before the checks, so the library has its own function back even if they fail.
  memSetup(liberar, alocar, realocar, duplicar);
  EXPECT_EQ(g_liberados, 1);
  EXPECT_EQ(g_ultimo, bloco);
}

}  // namespace

#endif
