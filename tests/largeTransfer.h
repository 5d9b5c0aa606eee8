// INTERLIS 1 transfers made to fill the lists of a Rose model to a chosen
// size: the import's limit of what Rose can count.
#pragma once

#include <string>

// TRANSFER Gross with MODEL M: `domains` domains D0, D1, ... of the
// transfer, `topics` topics T0, T1, ... of `tables` tables A0, A1, ... each.
// Every table has `attributes` local attributes a0, a1, ... and `relations`
// relation attributes r0, r1, ... to the table Z of its topic, which a topic
// holds (as its first table) when relations is above 0. Lines end in CR LF.
struct LargeTransfer {
    int domains = 0;
    int topics = 1;
    int tables = 1;
    int attributes = 1;
    int relations = 0;

    std::string text() const
    {
        std::string t = "TRANSFER Gross;\r\n";
        if (domains > 0) {
            t += "DOMAIN\r\n";
            for (int d = 0; d < domains; ++d)
                t += "D" + std::to_string(d) + " = TEXT*1;\r\n";
        }
        t += "MODEL M\r\n";
        for (int topic = 0; topic < topics; ++topic) {
            t += "TOPIC T" + std::to_string(topic) + " =\r\n";
            if (relations > 0)
                t += "TABLE Z =\r\nz : TEXT*1;\r\nNO IDENT\r\nEND Z;\r\n";
            for (int table = 0; table < tables; ++table) {
                const std::string name = "A" + std::to_string(table);
                t += "TABLE " + name + " =\r\n";
                for (int a = 0; a < attributes; ++a)
                    t += "a" + std::to_string(a) + " : TEXT*1;\r\n";
                for (int r = 0; r < relations; ++r)
                    t += "r" + std::to_string(r) + " : -> Z;\r\n";
                t += "NO IDENT\r\nEND " + name + ";\r\n";
            }
            t += "END T" + std::to_string(topic) + ".\r\n";
        }
        return t + "END M.\r\nFORMAT FREE;\r\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\r\n"
                   "TID = ANY;\r\nEND.\r\n";
    }
};
