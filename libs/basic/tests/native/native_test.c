/* Functions of every shape that the script tests call through `declare ... lib`. */
#include <stdint.h>
#include <wchar.h>

int32_t Zero(void) { return 0; }
int32_t AddInts(int32_t a, int32_t b) { return a + b; }
int8_t NextChar(int8_t c) { return (int8_t)(c + 1); }
float Half(float x) { return x / 2.0f; }
void IncInt(int32_t* p) { *p += 1; }
void IncChar(int8_t* p) { *p = (int8_t)(*p + 1); }
void ScaleFloat(float* p) { *p *= 3.0f; }
static int32_t g_calls;
void Count(void) { ++g_calls; }
int32_t Calls(void) { return g_calls; }
/* Writes "written" over the buffer's text and gives the old text's length. */
int32_t FillText(wchar_t* buffer)
{
    int32_t old = (int32_t)wcslen(buffer);
    wcscpy(buffer, L"written");
    return old;
}
/* Upper-cases the buffer in place, character by character (ASCII only). */
void Upper(wchar_t* buffer)
{
    for (; *buffer; ++buffer)
        if (*buffer >= L'a' && *buffer <= L'z')
            *buffer -= 32;
}
const wchar_t* Greeting(void) { return L"hello"; }
const wchar_t* NullText(void) { return 0; }
int32_t Sum32(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8,
              int32_t a9, int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16,
              int32_t a17, int32_t a18, int32_t a19, int32_t a20, int32_t a21, int32_t a22, int32_t a23, int32_t a24,
              int32_t a25, int32_t a26, int32_t a27, int32_t a28, int32_t a29, int32_t a30, int32_t a31, int32_t a32)
{
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16 + a17 + a18 + a19 +
           a20 + a21 + a22 + a23 + a24 + a25 + a26 + a27 + a28 + a29 + a30 + a31 + 32 * a32;
}
/* Mixed: a char, a float and an integer by value. */
float Mix(int8_t c, float f, int32_t i) { return (float)c + f * (float)i; }
/* Adds n to the integer that p points at. */
void AddTo(int32_t* p, int32_t n) { *p += n; }
