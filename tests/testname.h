/* testname.h: a test parameter's text as a GoogleTest name */
#ifndef KAVOR_TESTNAME_H
#define KAVOR_TESTNAME_H

#include <cctype>
#include <string>

/* the text with each character that is not a letter or digit made '_' */
inline std::string TestName(std::string what)
{
    for (char &ch : what)
        if (!isalnum((unsigned char)ch))
            ch = '_';
    return what;
}

#endif
