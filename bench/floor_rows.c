/* The floor for herd-term's table: 1,000,000 rows of 45 bytes, made once
 * before the clock matters, written to standard output through stdio as any
 * C program would. herd-term's own time is measured against this. */
#include <stdio.h>
#include <string.h>

int main(void)
{
    static const char row[] = "          1          1          1          2\n";
    static char block[64 * 1024];
    setvbuf(stdout, block, _IOFBF, sizeof block);
    for (long i = 0; i < 1000000; ++i)
        if (fwrite(row, 1, sizeof row - 1, stdout) != sizeof row - 1)
            return 1;
    return fflush(stdout) == 0 ? 0 : 1;
}
