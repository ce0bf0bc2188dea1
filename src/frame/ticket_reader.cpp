/*
 * Fills a ticket record from the root's children through a table of rows by node name. Parameter
 * initialisers and features are stored and then interpreted, each right after it is read;
 * properties are only stored.
 */
#include "frame/document_walk.h"
#include "frame/readers.h"
#include "schema/element_readers.h"
#include "ticket/ticket_steps.h"

namespace qoptpc {
namespace {

using Ticket = PrintTicketData;

constexpr ChildRule<Ticket> kTicketRows[] = {
    {OLESTR("psf:ParameterInit"),
     &ReadAndInterpret<Ticket, SchemaParameterInit, &Ticket::parameterInits, &ReadParameterInit,
                       &ApplyParameterInit>},
    {OLESTR("psf:Feature"), &ReadAndInterpret<Ticket, SchemaFeature, &Ticket::features,
                                              &ReadFeature, &ApplyFeatureSettings>},
    {OLESTR("psf:Property"), &ReadOnly<Ticket, SchemaProperty, &Ticket::properties, &ReadProperty>},
};

}  // namespace

int ReadPrintTicket(PrintTicketData& ticket, IStream* stream) {
  return WalkDocument(stream, [&](const IXMLDOMNodeListPtr& children) {
    // A child whose reader appends nothing gets no interpretation step, and the walk still answers
    // 1.
    ReadChildList<Ticket>(children, ticket, kTicketRows);
    return 1;
  });
}

}  // namespace qoptpc
